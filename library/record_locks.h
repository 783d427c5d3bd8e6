// Record locks on byte-stream files: CBL_GET_RECORD_LOCK,
// CBL_TEST_RECORD_LOCK, CBL_FREE_RECORD_LOCK and CBL_UNLOCK, and the release
// of a slot's locks that closing a file asks for.
//
// Each routine takes the byte-stream handle (4 bytes, by reference); the
// offset and length are 4-byte big-endian numbers and the flags (2 bytes) are
// accepted and not used. A handle that is not open, or has no OS slot, gives
// 9/002. A zero-length lock is placed where lock_regions.h says (1 byte at
// offset + 0x40000000 unless lock_mode is 2); any other lock covers exactly
// the requested bytes. Conflicts are never waited for. On files that are not
// disk files every routine succeeds and locks nothing.
#pragma once

#include <cstdint>

#include "library/os_error_map.h"

namespace qx::lib {

constexpr int32_t kHeldByThisProcess = 1;
constexpr ExtendedStatus kLockedByOther = status9(68);  // 0x3944

// Releases every record lock recorded for `slot` and sets its lock count to
// -1 (nothing more is recorded for the slot until it is opened again).
// CBL_CLOSE_FILE and the built-in handlers' close call it before they close
// the OS handle.
void release_slot_record_locks(int32_t slot);

}  // namespace qx::lib

extern "C" {
// 0 locked; 1 when a lock of this process on the file already covers the
// offset (nothing new is locked); 9/068 when another handle or process holds
// a conflicting lock, or the lock could not be placed or recorded.
int32_t CBL_GET_RECORD_LOCK(const uint8_t* handle, const uint8_t* offset, const uint8_t* length,
                            const uint8_t* flags);

// 0 when the range is free (it is locked and released at once); 1 when a lock
// of this process covers the offset; 9/068 when it is locked elsewhere;
// 9/199 for any other failure.
int32_t CBL_TEST_RECORD_LOCK(const uint8_t* handle, const uint8_t* offset, const uint8_t* length,
                             const uint8_t* flags);

// Unlocks exactly the region of (offset, length) and forgets the recorded
// lock covering the offset: 0, or 9/068 when the OS refuses the unlock (the
// region is not a lock this handle holds).
int32_t CBL_FREE_RECORD_LOCK(const uint8_t* handle, const uint8_t* offset, const uint8_t* length,
                             const uint8_t* flags);

// Unlocks every record lock recorded for the file and sets its count to 0.
// Returns 0 (9/002 for an invalid handle).
int32_t CBL_UNLOCK(const uint8_t* handle);
}
