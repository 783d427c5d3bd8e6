// CANCEL: removing a program from the run unit.
#pragma once

#include <cstdint>
#include <string>

namespace qx::rt {

struct LoadedProgram;
struct ProgramTableEntry;

// Told of a program being cancelled, before its cancel entry runs (the
// file handler closes the program's files) or after it (the memory layer
// releases the program's owner list). Listeners are called in the order
// they were added.
using CancelListener = void (*)(const LoadedProgram* program);
void add_cancel_listener_before(CancelListener listener);
void add_cancel_listener_after(CancelListener listener);

// Removes `program`: its error and exit procedures (those whose code lies
// in its library, or among the routines its descriptor lists), the
// listeners before, its cancel entry with the in-cancel flag set, the
// listeners after; then it leaves the loaded list, and its library is
// freed when it was the library's last program. 0, or 177 when the
// program is active (nothing is done then).
int cancel_loaded_program(LoadedProgram* program);

// CANCEL by name: the program-table entry under the name's lookup forms;
// a program that was never loaded is left alone (0), nothing is loaded to
// cancel it; 177 for an active one.
int cancel_program(const std::string& name);

// Cancels every loaded program but `keep` (null: every one), whether
// marked active or not (the run is ending or starting afresh).
void cancel_all_programs_except(const ProgramTableEntry* keep);

}  // namespace qx::rt

extern "C" {
// A compiled CANCEL: raises 177 for an active program.
void qXcancel(const char* name, uint32_t length);
}
