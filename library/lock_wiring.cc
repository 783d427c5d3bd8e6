// Connects the record locks to the byte-stream module (byte-stream handles
// are looked up on its open-file list, and closing a byte stream releases
// the record locks of its slot), and gives CBL_ALLOC_MEM the per-run-unit
// shared memory.
#include "library/byte_stream.h"
#include "library/lock_file_lookup.h"
#include "library/record_lock_hook.h"
#include "library/record_locks.h"
#include "library/run_unit_shared_memory_hooks.h"
#include "library/shared_area.h"
#include "runtime/registration.h"

namespace qx::lib {

namespace {

void connect_record_locks() {
  set_byte_stream_slot_lookup(byte_stream_slot);
  set_slot_lock_release(release_slot_record_locks);
  set_shared_memory_hooks(shared_memory_allocate, shared_memory_free);
}

QX_INITIALISER(connect_record_locks, 100000);

}  // namespace

}  // namespace qx::lib
