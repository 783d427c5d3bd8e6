// The hook through which closing a file releases the record locks still
// held on its OsHandleTable slot. The record-lock routines install the
// release at start-up; until they do, closing releases nothing.
#pragma once

#include <cstdint>

namespace qx::lib {

// Releases every record lock held through `slot`.
using SlotLockRelease = void (*)(int32_t slot);

// Installs the release (null removes it) and returns the one it replaces.
SlotLockRelease set_slot_lock_release(SlotLockRelease release);

// Runs the installed release for `slot`, if any.
void release_slot_locks(int32_t slot);

}  // namespace qx::lib
