#include "library/record_lock_hook.h"

namespace qx::lib {

namespace {
SlotLockRelease g_release = nullptr;
}

void set_slot_lock_release(SlotLockRelease release) { g_release = release; }

void release_slot_locks(int32_t slot) {
  if (g_release) g_release(slot);
}

}  // namespace qx::lib
