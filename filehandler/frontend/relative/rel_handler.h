// The run-time's built-in relative handler (handler-table entry 3):
// relative files with fixed records in the default format.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"
#include "filehandler/frontend/builtin_files/builtin_fcd.h"

namespace qx::fh {

// Performs the operation on `fcd` and returns its outcome as a handler
// state (and error number).
builtin::Outcome relative_handler(uint16_t op, Fcd* fcd);

}  // namespace qx::fh
