// Run-time entry, initialise, finalise and exit.
#include "runtime/run_unit.h"

#include <atomic>
#include <vector>

#include "platform/process.h"
#include "platform/registration_section.h"
#include "platform/signals.h"
#include "platform/time.h"
#include "runtime/call_sequence.h"
#include "runtime/command_line.h"
#include "runtime/environment.h"
#include "runtime/exit_procedures.h"
#include "runtime/registry_merge.h"
#include "runtime/registration_table.h"
#include "runtime/unwind.h"

namespace qx::rt {

namespace {

struct RunUnitState {
  bool tables_built = false;
  RegistrationTables tables;
  std::atomic<bool> initialised{false};
  std::atomic<bool> in_progress{false};
  std::atomic<ErrorReporting> error_reporting{ErrorReporting::kBeforeStartUp};
  std::atomic<bool> terminator_loop{false};
  std::atomic<bool> run_unit_active{false};
  // Finalisation has begun on the main thread (and may have ended): it
  // goes on to its end whatever arrives meanwhile.
  std::atomic<bool> finalising{false};
  // The terminator loop's next position and the status the run ends with,
  // so that a fault during shutdown can finish it in place.
  size_t next_terminator = 0;
  int32_t final_status = 0;
  // Armed while the main jump point can be reached by unwinding.
  bool main_jump_armed = false;
  int32_t return_code = 0;
  const uint8_t* static_link_table = nullptr;
  int nested_runs = 0;
  // The executable's registration section, when the run-time is a shared
  // library of its own.
  platform::ByteRange executable_section = {nullptr, nullptr};
};

// Thrown by continue_at_main_jump(): caught only at the main jump point.
struct ContinueAtMainJump {
  ContinuationRoutine routine;
};

RunUnitState& state() {
  static RunUnitState s;
  return s;
}

thread_local int t_fault_depth = 0;

void build_tables() {
  RunUnitState& s = state();
  if (s.tables_built) return;
  s.tables_built = true;
  platform::ByteRange own = platform::this_binary_registration_section();
  scan_registration_section(own.begin, own.end, &s.tables);
  // Linked statically, the executable's section is the run-time's own (the
  // two views of one section overlap); only a separate binary's is added.
  const platform::ByteRange& exe = s.executable_section;
  bool same_binary = exe.begin < own.end && own.begin < exe.end;
  if (exe.begin && !same_binary) scan_registration_section(exe.begin, exe.end, &s.tables);
}

// Calls every terminator in order. The position moves on before each call,
// so a terminator that ends the run again is not called a second time when
// control comes back here.
void run_terminators() {
  RunUnitState& s = state();
  s.terminator_loop = true;
  const std::vector<OrderedRoutine>& terms = s.tables.terminators;
  while (s.next_terminator < terms.size()) {
    InitRoutine routine = terms[s.next_terminator++].routine;
    try {
      routine();
    } catch (const TerminatorJump&) {
    } catch (const RunUnitEnded&) {
    }
  }
  s.terminator_loop = false;
}

void finalise() {
  RunUnitState& s = state();
  if (!s.initialised && !s.in_progress) return;
  s.in_progress = true;
  s.initialised = false;
  s.finalising = true;
  s.next_terminator = 0;
  run_terminators();
  s.in_progress = false;
  s.run_unit_active = false;
}

[[noreturn]] void finalise_and_end(int32_t status) {
  state().final_status = status;
  finalise();
  platform::exit_process(status);
}

// A run-time exit from a fault handler while the terminator loop runs (a
// fault in an exit procedure or a terminator): there is no way back into
// the loop, so its rest runs here, the walk of exit procedures first when
// the fault came from one, and the run ends with its own status. Nothing
// that already ran runs again.
[[noreturn]] void finish_shutdown_in_fault() {
  RunUnitState& s = state();
  if (exit_procedure_walk_running()) run_exit_procedures();
  run_terminators();
  s.in_progress = false;
  s.run_unit_active = false;
  platform::exit_process(s.final_status);
}

}  // namespace

FaultContext::FaultContext() { ++t_fault_depth; }
FaultContext::~FaultContext() { --t_fault_depth; }

int run_time_initialise() {
  RunUnitState& s = state();
  if (s.in_progress) return 0;
  s.in_progress = true;
  build_tables();
  for (const OrderedRoutine& init : s.tables.initialisers) init.routine();
  s.initialised = true;
  s.in_progress = false;
  return 1;
}

void ensure_initialised() {
  if (!state().initialised) run_time_initialise();
}

void run_time_exit(int32_t status) {
  RunUnitState& s = state();
  bool can_unwind = platform::on_main_thread() && t_fault_depth == 0;
  if (!platform::on_main_thread()) {
    // Once the main thread is finalising, the run's end is under way: the
    // remaining exit procedures and terminators still run and the run's
    // own code stands, so this thread only waits for the process to end.
    if (s.finalising) {
      for (;;) platform::sleep_ms(1000);
    }
    // Shutdown must not race with program code: stop the main thread.
    platform::park_main_thread();
  }
  if (s.terminator_loop && can_unwind) throw TerminatorJump{};
  if (s.terminator_loop && t_fault_depth > 0 && platform::on_main_thread())
    finish_shutdown_in_fault();
  // A nested run unit ends back in the service that started it.
  if (s.nested_runs > 0 && can_unwind) throw RunUnitEnded{status};
  if (s.main_jump_armed && can_unwind && !s.terminator_loop) throw RunUnitEnded{status};
  finalise_and_end(status);
}

void stop_run(int flag, int32_t status) {
  run_time_exit(flag == 0 ? state().return_code : status);
}

void hand_over_executable_section(const uint8_t* begin, const uint8_t* end) {
  RunUnitState& s = state();
  if (!s.tables_built) s.executable_section = {begin, end};
}

void run_time_entry(ProgramEntry main_program, const uint8_t* static_link_table) {
  platform::guard_standard_streams();
  merge_registry_into_environment();
  take_environment_snapshot();
  RunUnitState& s = state();
  platform::init_signals();
  s.static_link_table = static_link_table;
  s.main_jump_armed = true;
  int32_t status = 0;
  ContinuationRoutine continuation = nullptr;
  for (;;) {
    try {
      if (continuation) {
        status = continuation(3);
      } else {
        if (!s.initialised) run_time_initialise();
        s.run_unit_active = true;
        const std::vector<char*>& words = argument_vector();
        int32_t count = words.empty() ? 0 : static_cast<int32_t>(words.size() - 1);
        std::vector<void*> params;
        for (int32_t i = 0; i < count; ++i) params.push_back(words[i + 1]);
        params.push_back(nullptr);
        status = generic_call(main_program, count, params.data());
      }
    } catch (const RunUnitEnded& end) {
      status = end.status;
    } catch (const TerminatorJump&) {
      status = -1;
    } catch (const ContinueAtMainJump& next) {
      continuation = next.routine;
      continue;
    }
    break;
  }
  s.main_jump_armed = false;
  finalise_and_end(status);
}

void continue_at_main_jump(ContinuationRoutine routine) { throw ContinueAtMainJump{routine}; }

bool main_jump_reachable() {
  RunUnitState& s = state();
  return s.main_jump_armed && s.run_unit_active && !s.terminator_loop && !s.in_progress &&
         platform::on_main_thread() && t_fault_depth == 0;
}

NestedRunScope::NestedRunScope() { ++state().nested_runs; }
NestedRunScope::~NestedRunScope() { --state().nested_runs; }
bool nested_run_active() { return state().nested_runs > 0; }

int32_t current_return_code() { return state().return_code; }
void set_current_return_code(int32_t value) { state().return_code = value; }

ErrorReporting error_reporting_state() { return state().error_reporting; }
void set_error_reporting_state(ErrorReporting v) { state().error_reporting = v; }

bool initialised() { return state().initialised; }
bool terminator_loop_running() { return state().terminator_loop; }
bool run_unit_active() { return state().run_unit_active; }
const uint8_t* static_link_table() { return state().static_link_table; }

const std::vector<const ConfigRecord*>& tunable_records() {
  build_tables();
  return state().tables.tunables;
}

}  // namespace qx::rt

extern "C" void _qXgmain(qx::rt::ProgramEntry main_program, const uint8_t* static_link_table,
                         const uint8_t* section_begin, const uint8_t* section_end) {
  qx::rt::hand_over_executable_section(section_begin, section_end);
  qx::rt::run_time_entry(main_program, static_link_table);
}

extern "C" void _qXgAE(int32_t return_code) { qx::rt::stop_run(1, return_code); }
