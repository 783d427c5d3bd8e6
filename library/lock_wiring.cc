// Connects the record locks to the byte-stream module: byte-stream handles
// are looked up on its open-file list, and closing a byte stream releases
// the record locks of its slot.
#include "library/byte_stream.h"
#include "library/lock_file_lookup.h"
#include "library/record_lock_hook.h"
#include "library/record_locks.h"
#include "runtime/registration.h"

namespace qx::lib {

namespace {

void connect_record_locks() {
  set_byte_stream_slot_lookup(byte_stream_slot);
  set_slot_lock_release(release_slot_record_locks);
}

QX_INITIALISER(connect_record_locks, 100000);

}  // namespace

}  // namespace qx::lib
