/*
 * Holds one process-wide function pointer, to which a slot number is passed on when it is set.
 */
#include "library/record_lock_hook.h"

namespace qx::lib {

namespace {
SlotLockRelease g_release = nullptr;
}

SlotLockRelease set_slot_lock_release(SlotLockRelease release) {
  SlotLockRelease previous = g_release;
  g_release = release;
  return previous;
}

void release_slot_locks(int32_t slot) {
  if (g_release) g_release(slot);
}

}  // namespace qx::lib
