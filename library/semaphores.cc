/*
 * Turns a file handle field into a slot and locks or unlocks the semaphore region through the
 * record-lock primitives. Both entry points share one helper, which maps the outcome to a status
 * and records the file error state on failure.
 */
#include "library/semaphores.h"

#include "library/lock_file_lookup.h"
#include "library/lock_primitives.h"
#include "library/lock_regions.h"
#include "library/os_error_map.h"
#include "library/os_handle_table.h"
#include "library/record_locks.h"
#include "runtime/rt_error.h"
#include "runtime/tunable_settings.h"

namespace qx::lib {

namespace {

constexpr uint32_t kFileErrorLockViolation = 27;
constexpr uint32_t kFileErrorOther = 28;

int32_t semaphore_call(const uint8_t* handle, bool set) {
  int32_t slot = slot_of_handle_field(handle);
  // A slot without an OS handle is refused like an unknown one, before any lock call.
  if (slot == kNoSlot || slot_handle(slot) == platform::kNoHandle) {
    rt::set_file_error_status(kFileErrorOther);
    return status9(2);
  }
  // The region is worked out anew on each call, so a release matches its set only under the same
  // lock mode.
  LockRegion region = semaphore_region(rt::lock_mode());
  platform::OsError error = platform::kOk;
  LockOutcome got =
      set ? place_lock(slot, region, true, &error) : remove_lock(slot, region, &error);
  switch (got) {
    case LockOutcome::kDone: return 0;
    case LockOutcome::kLockedElsewhere:
      rt::set_file_error_status(kFileErrorLockViolation);
      return kLockedByOther;
    case LockOutcome::kFailed: break;
  }
  rt::set_file_error_status(kFileErrorOther);
  return os_error_status(error);
}

}  // namespace

}  // namespace qx::lib

extern "C" int32_t CBL_SETSEMA(const uint8_t* handle) {
  return qx::lib::semaphore_call(handle, true);
}

extern "C" int32_t CBL_RELSEMA(const uint8_t* handle) {
  return qx::lib::semaphore_call(handle, false);
}
