// EXTFH: the run-time entry of every file operation. It checks the
// request, routes it through the handler table, turns the handler's outcome
// into the FCD status, raises a run-time I/O error when the program has no
// status item, and keeps each program's list of open files.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"

namespace qx::fh {

// The handler-table entry that serves `fcd` (0-9).
int handler_entry(const Fcd& fcd);

// Calls a program of the file handler family by name with the operation
// and the FCD ("qXFH", "CSTFH"); false when the program cannot be found.
// The call-by-name layer installs the caller; until then every such call
// fails.
using ModuleCaller = bool (*)(const char* name, const uint8_t* op, Fcd* fcd);
void set_module_caller(ModuleCaller caller);

}  // namespace qx::fh

extern "C" int32_t EXTFH(const uint8_t* op, qx::fh::Fcd* fcd);
