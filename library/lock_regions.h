// Where locks go in a file's byte-offset space, by lock_mode.
//
// Every lock of the run-time is an OS byte-range lock with a 32-bit offset
// and length (the high halves are zero), placed by this one scheme:
//
//   lock_mode  semaphore                 zero-length record lock  record number r (length L)
//   0          0 .. 0x3FFFFFFE           1 byte at o + 0x40000000 1 byte at 0x40000001 + o / L
//   1          1 byte at 0x7FFFFFFF      1 byte at o + 0x40000000 1 byte at 0x40000000 + o
//   2          1 byte at 0x7FFFFFFF      (o, 0) unchanged         (o, L) unchanged
//   other      nothing                   1 byte at o + 0x40000000 1 byte at 0x40000001 + o / L
//
// A record lock with a non-zero length is placed on the requested range
// itself, whatever the mode. A record length of 0 in the last column gives
// 1 byte at 0x40000000 + o under every mode but 2. Offsets wrap at 2^32.
#pragma once

#include <cstdint>

namespace qx::lib {

constexpr uint32_t kHighLockBase = 0x40000000u;   // record locks moved above 1 GB
constexpr uint32_t kSemaphoreByte = 0x7FFFFFFFu;  // the semaphore of modes 1 and 2
constexpr uint32_t kMode0SemaphoreLength = 0x3FFFFFFFu;

struct LockRegion {
  uint32_t offset;
  uint32_t length;  // 0: nothing is locked
};

// The semaphore of a file under `lock_mode` (length 0 for an unknown mode).
LockRegion semaphore_region(uint32_t lock_mode);

// The region a record lock on (offset, length) of CBL_GET_RECORD_LOCK and its
// siblings occupies under `lock_mode`.
LockRegion record_lock_region(uint32_t lock_mode, uint32_t offset, uint32_t length);

// The region of the record at `offset` of a built-in handler's file whose
// records are `record_length` bytes, under `lock_mode`.
LockRegion record_number_region(uint32_t lock_mode, uint32_t offset, uint32_t record_length);

}  // namespace qx::lib
