// The run-time's spine: start-up, the run unit and shutdown.
//
// Start-up runs every module's initialisers in ascending priority, the run
// unit calls the main program, and every way out (the main program returns,
// STOP RUN, a run-time error, a terminating signal) goes through
// run_time_exit(), which runs the terminators in descending priority and
// ends the process.
#pragma once

#include <cstdint>

#include <vector>

#include "runtime/program.h"
#include "runtime/registration.h"

namespace qx::rt {

// Run-time entry: initialises, calls `main_program` with the command-line
// words after the program name, and ends the process with its result.
// `static_link_table` is the program's table of linked entries.
[[noreturn]] void run_time_entry(ProgramEntry main_program, const uint8_t* static_link_table);

// Before start-up: the registration section of the executable, scanned
// after the run-time's own when the two are different binaries.
void hand_over_executable_section(const uint8_t* begin, const uint8_t* end);

// Runs the initialisers unless that is under way: 1 when it ran, 0 when it
// was already running.
int run_time_initialise();

// For services that may be called before start-up: initialises when the
// initialised flag is 0.
void ensure_initialised();

// Finalises and ends the process with `status`. During the run, on the main
// thread, it unwinds to the main jump point first; inside the terminator
// loop it jumps back into the loop; on another thread it stops the main
// thread first.
[[noreturn]] void run_time_exit(int32_t status);

// STOP RUN: flag 0 takes the status from the current program's RETURN-CODE.
[[noreturn]] void stop_run(int flag, int32_t status);

// The current program's RETURN-CODE.
int32_t current_return_code();
void set_current_return_code(int32_t value);

// Where the run is with respect to error reporting: before the
// error-reporting initialiser and after its terminator, every run-time error
// is a fatal start-up or shut-down error.
enum class ErrorReporting { kBeforeStartUp, kDuringRun, kAfterShutdown };
ErrorReporting error_reporting_state();
void set_error_reporting_state(ErrorReporting state);

bool initialised();
bool terminator_loop_running();
bool run_unit_active();

// The configuration records of every module, in section order (built with
// the start-up tables on first use).
const std::vector<const ConfigRecord*>& tunable_records();

// The static link table the executable handed over, or null.
const uint8_t* static_link_table();

// The continuation routine: called with 3 when control comes back to the
// main jump point; its result is the run's exit code.
using ContinuationRoutine = int32_t (*)(int32_t reason);

// Unwinds every active program back to the main jump point, which then
// calls `routine` (CHAIN). Only while the main jump point can be reached:
// see main_jump_reachable().
[[noreturn]] void continue_at_main_jump(ContinuationRoutine routine);

// True when a run unit is running on this thread below the main jump
// point, outside the terminator loop.
bool main_jump_reachable();

// While one is alive a nested run unit is active: a run-time exit (STOP
// RUN, a run-time error) unwinds back to the service that started it
// instead of finalising.
class NestedRunScope {
 public:
  NestedRunScope();
  ~NestedRunScope();
  NestedRunScope(const NestedRunScope&) = delete;
  NestedRunScope& operator=(const NestedRunScope&) = delete;
};
bool nested_run_active();

// Marks code on the current thread that runs inside a fault handler, where
// no unwinding is possible: run_time_exit() then finalises in place.
class FaultContext {
 public:
  FaultContext();
  ~FaultContext();
  FaultContext(const FaultContext&) = delete;
  FaultContext& operator=(const FaultContext&) = delete;
};

}  // namespace qx::rt

extern "C" {
// The run-time entry as the shared form of the library exports it: the
// main program, the executable's static link table and the bounds of the
// executable's registration section.
[[noreturn]] void _qXgmain(qx::rt::ProgramEntry main_program, const uint8_t* static_link_table,
                           const uint8_t* section_begin, const uint8_t* section_end);
// Compiled STOP RUN with the program's RETURN-CODE.
[[noreturn]] void _qXgAE(int32_t return_code);
}
