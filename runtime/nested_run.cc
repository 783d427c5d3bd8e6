/*
 * Runs a program inside the current run, catches the exception that ends it, and puts the active
 * chain back before the exit procedures run.
 */
#include "runtime/nested_run.h"

#include <vector>

#include "runtime/call_by_name.h"
#include "runtime/command_line.h"
#include "runtime/exit_procedures.h"
#include "runtime/loaded_programs.h"
#include "runtime/rt_error.h"
#include "runtime/run_unit.h"
#include "runtime/tunable_settings.h"
#include "runtime/unwind.h"

namespace qx::rt {

int run_nested(const std::string& name, int32_t* status) {
  ActivationRecord* saved_chain = current_activation();
  int error = 0;
  std::string line = command_line_area();
  // The parameter points into the local copy, so what the program writes there does not change the
  // command-line area itself.
  std::vector<void*> params{&line[0], nullptr};
  int32_t count = command_line_linkage() ? 1 : 0;
  *status = 0;
  {
    NestedRunScope nested;
    try {
      *status = call_program_if_found(name, count, params.data(), &error);
    } catch (const RunUnitEnded& end) {
      *status = end.status;
      end_error_report();
    }
  }
  // The nested programs' activations were popped by their frames; anything
  // still above the saved chain is dropped.
  while (current_activation() && current_activation() != saved_chain)
    pop_activation(current_activation());
  run_exit_procedures();
  // Just this error is translated; other numbers reach the caller as they are.
  if (error == kErrorProgramNotFound) error = kErrorLoadFailure;
  return error;
}

}  // namespace qx::rt
