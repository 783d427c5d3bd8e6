/*
 * Pure arithmetic from a lock mode and a file position to a byte range; it touches no file and
 * keeps no state.
 */
#include "library/lock_regions.h"

namespace qx::lib {

LockRegion semaphore_region(uint32_t lock_mode) {
  switch (lock_mode) {
    case 0: return {0, kMode0SemaphoreLength};
    case 1:
    case 2: return {kSemaphoreByte, 1};
    default: return {0, 0};
  }
}

LockRegion record_lock_region(uint32_t lock_mode, uint32_t offset, uint32_t length) {
  if (length != 0 || lock_mode == 2) return {offset, length};
  return {offset + kHighLockBase, 1};
}

LockRegion record_number_region(uint32_t lock_mode, uint32_t offset, uint32_t record_length) {
  if (lock_mode == 2) return {offset, record_length};
  if (lock_mode == 1 || record_length == 0) return {kHighLockBase + offset, 1};
  // Offset 250 with 100-byte records gives 0x40000001 + 2 = 0x40000003, as does any other offset
  // from 200 to 299.
  return {kHighLockBase + 1 + offset / record_length, 1};
}

}  // namespace qx::lib
