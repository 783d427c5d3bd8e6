// Record locks by record position for the run-time's built-in file handlers.
//
// A handler names a record by (OsHandleTable slot, record offset, record
// length); the lock goes where lock_regions.h puts a record of that number
// under the current lock_mode, and is recorded in the lock table so that
// the handler's close (release_slot_record_locks) frees it. Conflicts are
// never waited for. On files that are not disk files everything succeeds.
#pragma once

#include <cstdint>

#include "library/os_error_map.h"

namespace qx::lib {

// 0 locked, or already held by this process; 9/068 when another handle or
// process holds it, or the lock could not be placed or recorded.
ExtendedStatus lock_record_number(int32_t slot, uint32_t offset, uint32_t record_length);

// 0 when the record is free or held by this process; 9/068 when it is
// locked elsewhere; 9/nnn of the OS error map for any other failure.
ExtendedStatus test_record_number(int32_t slot, uint32_t offset, uint32_t record_length);

// Unlocks the record and forgets the recorded lock: 0, or 9/068 when the OS
// refuses the unlock (this process does not hold it).
ExtendedStatus unlock_record_number(int32_t slot, uint32_t offset, uint32_t record_length);

}  // namespace qx::lib
