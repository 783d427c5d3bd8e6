// Exit procedures: routines a program asks to run when the run ends.
#pragma once

#include <cstdint>

#include "runtime/priority_list.h"

namespace qx::rt {

using ExitProcedure = void (*)();

// The parameter block of CBL_EXIT_PROC: the procedure's address (native)
// and its priority.
struct __attribute__((packed)) ExitProcParams {
  ExitProcedure procedure;
  uint8_t priority;
};
static_assert(sizeof(ExitProcParams) == 5, "CBL_EXIT_PROC parameter block is 5 bytes");

// Runs and empties the list: each procedure is taken off before it is
// called, and the walk restarts at the head, so procedures installed by an
// exit procedure run too. A procedure that ends the run comes back here.
void run_exit_procedures();

// True while run_exit_procedures() is walking the list.
bool exit_procedure_walk_running();

// Removes the procedures whose code lies in [begin, end) (a program being
// cancelled).
void remove_exit_procedures_in(const void* begin, const void* end);

}  // namespace qx::rt

extern "C" {
// Install flags: 0 install with priority 64, 3 with the block's priority,
// 1 remove, 2 return the priority into the block. 0 success, 1 failure,
// -1 for flag 2 on a procedure not installed and for any other flag.
int32_t CBL_EXIT_PROC(const uint8_t* install_flag, qx::rt::ExitProcParams* params);

// Installs `procedure` with the ordering value 255 minus `priority`; a
// procedure already installed stays where it is. The node, or null.
qx::rt::PriorityNode* _cobpostexitproc(uint32_t priority, qx::rt::ExitProcedure procedure);
}
