/*
 * Both locking and unlocking first check that the slot holds a disk file, then make one platform
 * range call and fold its error code into a LockOutcome. Testing is a non-waiting lock followed by
 * an unlock.
 */
#include "library/lock_primitives.h"

#include "library/os_handle_table.h"
#include "platform/file.h"
#include "platform/file_lock.h"

namespace qx::lib {

namespace {

LockOutcome outcome(platform::OsError err, platform::OsError* error) {
  if (error) *error = err;
  if (err == platform::kOk) return LockOutcome::kDone;
  // The not-locked code comes from unlocking; it shares a value with a conflict so that kFailed is
  // left for other OS errors.
  if (err == platform::kErrorLockViolation || err == platform::kErrorNotLocked)
    return LockOutcome::kLockedElsewhere;
  return LockOutcome::kFailed;
}

}  // namespace

bool slot_is_lockable(int32_t slot) {
  platform::Handle h = slot_handle(slot);
  return h != platform::kNoHandle && platform::file_type(h) == platform::FileType::kDisk;
}

LockOutcome place_lock(int32_t slot, LockRegion region, bool wait, platform::OsError* error) {
  // Passing kOk reports kDone and clears *error, also for a slot without a handle.
  if (!slot_is_lockable(slot)) return outcome(platform::kOk, error);
  return outcome(
      platform::lock_range(slot_handle(slot), region.offset, region.length,
                           wait ? platform::LockWait::kWait : platform::LockWait::kFailImmediately),
      error);
}

LockOutcome test_lock(int32_t slot, LockRegion region, platform::OsError* error) {
  LockOutcome got = place_lock(slot, region, false, error);
  // place_lock also gives kDone when it locked nothing, so the slot is checked again before
  // unlocking.
  if (got == LockOutcome::kDone && slot_is_lockable(slot))
    platform::unlock_range(slot_handle(slot), region.offset, region.length);
  return got;
}

LockOutcome remove_lock(int32_t slot, LockRegion region, platform::OsError* error) {
  if (!slot_is_lockable(slot)) return outcome(platform::kOk, error);
  return outcome(platform::unlock_range(slot_handle(slot), region.offset, region.length), error);
}

}  // namespace qx::lib
