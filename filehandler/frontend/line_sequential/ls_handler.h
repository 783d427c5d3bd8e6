// The built-in line-sequential handler, entries 0 and 5 of the handler
// table: text files, devices, the standard streams and pipes to commands.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"

namespace qx::fh {

// Performs `op` on `fcd`; returns the handler state and, for the error
// state, the number in `*error`.
uint8_t line_sequential_handler(uint16_t op, Fcd* fcd, uint8_t* error);

}  // namespace qx::fh
