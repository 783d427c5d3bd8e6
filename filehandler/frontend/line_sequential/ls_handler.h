// The built-in line-sequential handler, entries 0 and 5 of the handler
// table: text files, devices, the standard streams and pipes to commands.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"

namespace qx::fh {

// Performs `op` on `fcd`; returns the handler state and, for the error
// state, the number in `*error`.
uint8_t line_sequential_handler(uint16_t op, Fcd* fcd, uint8_t* error);

// WRITE (FAF3) and READ NEXT (FAF5) of the usual line, when the handler can
// serve it at once: true when done (the outcome is then state 0); false,
// with nothing changed, when the request must take the full path.
bool line_sequential_fast_write(Fcd* fcd);
bool line_sequential_fast_read_next(Fcd* fcd);

}  // namespace qx::fh
