// CBL_SUBSYSTEM: groups of loaded programs that are cancelled together.
//
// Parameter block: subsystem identifier (2 bytes, big-endian), name length
// (2 bytes, big-endian), name. Functions:
//   0 declare the named program (resolved as a CALL resolves it) as a new
//     subsystem: 0 with its new identifier; 1 empty name; 2 not found
//     (identifier 0); 99 no program record; 4 it has one already
//     (identifier 0); 3 no identifier free.
//   1 cancel every program of the identifier (0 gives 1); 0.
//   2 the calling program leaves its subsystem; 0.
// Any other function is run-time error 164.
#pragma once

#include <cstdint>

namespace qx::lib {

// Starts identifier allocation afresh (a new run), as if `last` had been
// handed out last; `last` 65535 makes the next allocation wrap.
void reset_subsystem_identifiers(uint16_t last = 0);

// Hands out the next identifier (see CBL_SUBSYSTEM); 0 when every value is
// held by a loaded program.
uint16_t next_subsystem_identifier();

}  // namespace qx::lib

extern "C" {
int32_t CBL_SUBSYSTEM(const uint8_t* function, uint8_t* block);
}
