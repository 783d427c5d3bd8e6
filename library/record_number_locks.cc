/*
 * Locks, tests and unlocks single records for the built-in handlers, using the same OS primitives
 * and lock table as the CBL record-lock routines. A record this process already holds counts as
 * success here, 0 instead of their 1.
 */
#include "library/record_number_locks.h"

#include "library/lock_primitives.h"
#include "library/lock_regions.h"
#include "library/lock_table.h"
#include "library/record_locks.h"
#include "runtime/tunable_settings.h"

namespace qx::lib {

namespace {

// The mode is read at each call, so a lock has to be released under the mode it was placed with
// for the two regions to agree.
LockRegion region_of(uint32_t offset, uint32_t record_length) {
  return record_number_region(rt::lock_mode(), offset, record_length);
}

}  // namespace

ExtendedStatus lock_record_number(int32_t slot, uint32_t offset, uint32_t record_length) {
  if (!slot_is_lockable(slot)) return 0;
  LockRegion region = region_of(offset, record_length);
  if (lock_table_covers(slot, region.offset)) return 0;
  if (place_lock(slot, region, false) != LockOutcome::kDone) return kLockedByOther;
  if (lock_table_record(slot, region) == RecordResult::kNoRoom) {
    // Without a table entry the handler's close could not find this lock, so it is given back at
    // once.
    remove_lock(slot, region);
    return kLockedByOther;
  }
  return 0;
}

ExtendedStatus test_record_number(int32_t slot, uint32_t offset, uint32_t record_length) {
  if (!slot_is_lockable(slot)) return 0;
  LockRegion region = region_of(offset, record_length);
  if (lock_table_covers(slot, region.offset)) return 0;
  platform::OsError error = platform::kOk;
  switch (test_lock(slot, region, &error)) {
    case LockOutcome::kDone: return 0;
    case LockOutcome::kLockedElsewhere: return kLockedByOther;
    case LockOutcome::kFailed: break;
  }
  // The error reported by test_lock picks the number: 6 becomes 9/181, and one the map does not
  // list becomes 9/199.
  return os_error_status(error);
}

ExtendedStatus unlock_record_number(int32_t slot, uint32_t offset, uint32_t record_length) {
  if (!slot_is_lockable(slot)) return 0;
  LockRegion region = region_of(offset, record_length);
  if (remove_lock(slot, region) != LockOutcome::kDone) return kLockedByOther;
  lock_table_remove_covering(slot, region.offset);
  return 0;
}

}  // namespace qx::lib
