// The lock operations on one OsHandleTable slot that the record-lock
// routines, the record-number locks and the semaphore share.
//
// Only disk files are locked: on any other kind of file (console, pipe,
// device) every operation succeeds and does nothing. A conflict with a lock
// of another handle or process stays apart from every other failure all the
// way up: it is kLockedElsewhere, never kFailed.
#pragma once

#include <cstdint>

#include "library/lock_regions.h"
#include "platform/error.h"

namespace qx::lib {

enum class LockOutcome {
  kDone,             // locked, unlocked, or (test) the region is free
  kLockedElsewhere,  // a conflicting lock is held (test, lock); unlock: not locked
  kFailed,           // any other OS failure; `*error` tells which
};

// Whether the slot's file is one that is locked (a disk file).
bool slot_is_lockable(int32_t slot);

// Takes the region for the slot's handle; with `wait` waits without time
// limit for a conflicting lock to go, else fails at once.
LockOutcome place_lock(int32_t slot, LockRegion region, bool wait,
                       platform::OsError* error = nullptr);

// Takes the region and releases it at once: kDone when it was free.
LockOutcome test_lock(int32_t slot, LockRegion region, platform::OsError* error = nullptr);

// Releases the region (as it was taken).
LockOutcome remove_lock(int32_t slot, LockRegion region, platform::OsError* error = nullptr);

}  // namespace qx::lib
