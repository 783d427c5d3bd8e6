// Error procedures: routines that see every run-time error report before
// the run ends. The default one, posted with priority 127 at start-up,
// writes the report to standard error.
#pragma once

#include <cstdint>

#include "runtime/priority_list.h"

namespace qx::rt {

// Called with the finished report (NUL-terminated, the error number in the
// two bytes behind the NUL, high first) and the procedure's user word.
// Returning 0 stops the remaining procedures.
using ErrorProcedure = int32_t (*)(const char* report, uintptr_t user_word);

// Install flag 0 installs `procedure` with the ordering value 127 (ahead of
// the default procedure's 128), moving it there when it is installed
// already; 1 removes it. 0 success, 1 failure (no memory, nothing to
// remove), -1 for any other flag.
int32_t install_error_procedure(uint8_t install_flag, ErrorProcedure procedure);

// Installs `procedure` with the ordering value 255 minus `priority` (a
// higher priority runs earlier); one installed already stays where it is.
// The node, or null when memory is short.
PriorityNode* post_error_procedure(uint32_t priority, ErrorProcedure procedure,
                                   uintptr_t user_word = 0);

// Removes every error procedure whose code lies in [begin, end) (a program
// being cancelled).
void remove_error_procedures_in(const void* begin, const void* end);

// Runs the list with `report`: each procedure is taken off the list before
// it is called, and the walk stops at the first that returns 0.
void run_error_procedures(const char* report);

// The default procedure: flushes the console, writes "%s\n\n" to standard
// error and, with switch K bit 4, prints message 28 and waits for a key
// (the console's flush and key wait of runtime/layer_services.h when the
// console provides them). Returns -1.
int32_t default_error_procedure(const char* report, uintptr_t user_word);

}  // namespace qx::rt
