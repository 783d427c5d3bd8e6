// How the lock and semaphore routines find the OsHandleTable slot behind a
// byte-stream handle (the 4-byte value CBL_OPEN_FILE returns).
//
// The byte-stream module owns the open-file list and installs the lookup at
// start-up; until one is installed every handle is invalid.
#pragma once

#include <cstdint>

namespace qx::lib {

// The slot of the open byte-stream file `handle`, or kNoSlot (-1) when the
// handle is not on the open-file list or has no OS slot.
using ByteStreamSlotLookup = int32_t (*)(uint32_t handle);

// Installs `lookup` (null: no handle is valid); returns the previous one.
ByteStreamSlotLookup set_byte_stream_slot_lookup(ByteStreamSlotLookup lookup);

// The slot for the handle stored (native byte order) at `handle_field`;
// kNoSlot for a null field or an unknown handle.
int32_t slot_of_handle_field(const void* handle_field);

}  // namespace qx::lib
