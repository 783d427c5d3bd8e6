// The run-time's built-in record-sequential handler (handler-table entry
// 1): fixed records in the default format, printer and multiple-unit files.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"
#include "filehandler/frontend/builtin_files/builtin_fcd.h"

namespace qx::fh {

// Performs the operation on `fcd` and returns its outcome as a handler
// state (and error number).
builtin::Outcome record_sequential_handler(uint16_t op, Fcd* fcd);

}  // namespace qx::fh
