// A program on the run-time whose first argument picks a start-up or
// shutdown path to exercise; it reports what happened on standard output.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/handle.h"
#include "tests/support/probe_files.h"
#include "tests/support/probe_text.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/time.h"
#include "runtime/command_line.h"
#include "runtime/exit_procedures.h"
#include "runtime/main_program.h"
#include "runtime/registration.h"
#include "runtime/rt_error.h"

namespace {

using qxtest::say;

// Only the success of the look-up counts, not the value, so runs without QX_PROBE_TRACE keep the
// init and term lines out of their output.
bool tracing() { return platform::get_env("QX_PROBE_TRACE", nullptr); }

// Equal priorities must keep the order of these records.
void init_a() { if (tracing()) say("init A 300\n"); }
void init_b() { if (tracing()) say("init B 300\n"); }
void init_c() { if (tracing()) say("init C 299\n"); }
void term_a() { if (tracing()) say("term A 300\n"); }
void term_b() { if (tracing()) say("term B 300\n"); }
void term_c() { if (tracing()) say("term C 301\n"); }
// A and B share 300, while C is registered last with 299, so the trace tells sorting by priority
// apart from plain registration order.
QX_INITIALISER(init_a, 300);
QX_INITIALISER(init_b, 300);
QX_INITIALISER(init_c, 299);
QX_TERMINATOR(term_a, 300);
QX_TERMINATOR(term_b, 300);
QX_TERMINATOR(term_c, 301);

// Below the error-reporting initialiser (205): an error here is fatal at once.
void failing_init() {
  // With the variable unset this does nothing, so the modes below get past start-up.
  if (platform::get_env("QX_PROBE_INIT_ERROR", nullptr)) qx::rt::raise_error(200);
}
QX_INITIALISER(failing_init, 100);

void exit_p10() { say("exit CBL 10\n"); }
void exit_p64() { say("exit CBL 64\n"); }
void exit_q10() { say("exit posted 10\n"); }
void exit_q64() { say("exit posted 64\n"); }
// Stops the run from inside an exit procedure, with status 9 where the main program returned 3, so
// the exit code shows which of the two won.
void exit_stops() {
  say("exit stops the run\n");
  qx::rt::stop_run(1, 9);
}
void exit_after_stop() { say("exit after the stop\n"); }
void exit_signals() {
  say("exit raises signal 15\n");
  platform::raise_signal(15);
  // Gives the signal a second to take effect before this procedure returns to its caller.
  platform::sleep_ms(1000);
}
void exit_after_signal() { say("exit after the signal\n"); }
void exit_faults() {
  say("exit procedure faults\n");
  platform::raise_signal(11);
}
void exit_after_fault() { say("exit after the fault\n"); }
void exit_late() { say("exit installed by an exit procedure\n"); }
void exit_installer() {
  say("exit installer\n");
  _cobpostexitproc(0, exit_late);
}

// Flag 2 asks for a priority, which comes back in the block, so on success that replaces the
// return code. The other flags give the return code itself, and the caller always has one number
// to print.
int32_t install(uint8_t flag, qx::rt::ExitProcedure proc, uint8_t priority) {
  qx::rt::ExitProcParams block{proc, priority};
  int32_t rc = CBL_EXIT_PROC(&flag, &block);
  if (flag == 2 && rc == 0) return block.priority;
  return rc;
}

struct Unwound {
  ~Unwound() { say("frame unwound\n"); }
};

// The guard is alive when the run stops, so its line appears only if stop_run unwinds the stack
// instead of ending the process directly.
[[noreturn]] void stop_deep(int32_t status) {
  Unwound guard;
  qx::rt::stop_run(1, status);
}

// The steps share the run-time's argument state, so their order matters: the loop reads the real
// arguments until an exception, and only then is the command line replaced.
void args_mode() {
  uint8_t exc = 0;
  uint8_t num[3];
  qx::rt::accept_argument_number(num, sizeof num, &exc);
  say("count " + std::string(reinterpret_cast<char*>(num), 3) + "\n");
  for (;;) {
    uint8_t field[8];
    // The asterisks show which bytes a call left untouched, above all when it reports an
    // exception.
    std::memset(field, '*', sizeof field);
    exc = 0;
    qx::rt::accept_argument_value(field, sizeof field, &exc);
    if (exc) {
      say("exception " + std::to_string(exc) + " field " +
          std::string(reinterpret_cast<char*>(field), sizeof field) + "\n");
      break;
    }
    say("value [" + std::string(reinterpret_cast<char*>(field), sizeof field) + "]\n");
  }
  const char text[] = "one two three";
  // The length leaves out the closing NUL, so 13 characters are passed.
  qx::rt::display_command_line(reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  qx::rt::accept_argument_number(num, sizeof num, &exc);
  say("after display count " + std::string(reinterpret_cast<char*>(num), 3) + "\n");
  const char two[] = "0002";
  qx::rt::display_argument_number(reinterpret_cast<const uint8_t*>(two), 4);
  uint8_t field[5];
  qx::rt::accept_argument_value(field, sizeof field, &exc);
  say("index 2 [" + std::string(reinterpret_cast<char*>(field), sizeof field) + "]\n");
  uint8_t area[16];
  qx::rt::accept_command_line(area, sizeof area);
  say("area [" + std::string(reinterpret_cast<char*>(area), sizeof area) + "]\n");
}

}  // namespace

// Missing parameters become empty strings, and atoi of an empty string is 0, so "return" without a
// number returns 0. Exit procedures installed by a mode are left for the shutdown that follows the
// return.
int32_t spine_probe(int32_t count, void** params) {
  std::string mode = count > 0 ? static_cast<const char*>(params[0]) : "";
  std::string arg = count > 1 ? static_cast<const char*>(params[1]) : "";
  if (mode == "return") return std::atoi(arg.c_str());
  if (mode == "stoprun") stop_deep(std::atoi(arg.c_str()));
  if (mode == "exitprocs") {
    // One pair is installed from high to low and the other posted from low to high, with the same
    // numbers 10 and 64. The output order thus shows how both kinds are ranked together, whatever
    // the order of the calls. Note that install takes the priority last and _cobpostexitproc takes
    // it first.
    install(3, exit_p64, 64);
    install(3, exit_p10, 10);
    _cobpostexitproc(10, exit_q10);
    _cobpostexitproc(64, exit_q64);
    return 0;
  }
  if (mode == "exitflags") {
    // Each call works on the state the one before left: install, ask, move to 200, ask again,
    // remove, remove once more. Reordering them changes what the printed numbers mean.
    say("install default " + std::to_string(install(0, exit_p10, 0)) + "\n");
    say("priority " + std::to_string(install(2, exit_p10, 0)) + "\n");
    say("move " + std::to_string(install(3, exit_p10, 200)) + "\n");
    say("priority " + std::to_string(install(2, exit_p10, 0)) + "\n");
    say("priority of absent " + std::to_string(install(2, exit_p64, 0)) + "\n");
    say("remove " + std::to_string(install(1, exit_p10, 0)) + "\n");
    say("remove again " + std::to_string(install(1, exit_p10, 0)) + "\n");
    say("bad flag " + std::to_string(install(7, exit_p10, 0)) + "\n");
    qx::rt::PriorityNode* a = _cobpostexitproc(5, exit_q64);
    qx::rt::PriorityNode* b = _cobpostexitproc(90, exit_q64);
    // The test of a keeps two null results from counting as the same node.
    say(std::string("posted twice same node ") + (a && a == b ? "yes" : "no") + "\n");
    return 0;
  }
  if (mode == "exitstop") {
    install(3, exit_stops, 1);
    install(3, exit_after_stop, 2);
    return 3;
  }
  if (mode == "signal_in_exit") {
    install(3, exit_signals, 1);
    install(3, exit_after_signal, 2);
    return 7;
  }
  if (mode == "fault_in_exit") {
    install(3, exit_faults, 1);
    install(3, exit_after_fault, 2);
    return 6;
  }
  if (mode == "exitinstall") {
    install(3, exit_installer, 1);
    return 0;
  }
  if (mode == "signal") {
    platform::raise_signal(std::atoi(arg.c_str()));
    // Waits up to 200 times 50 ms, about 10 s, so the line below is printed only when the signal
    // failed to end the process.
    for (int i = 0; i < 200; ++i) platform::sleep_ms(50);
    say("signal did not end the run\n");
    return 0;
  }
  if (mode == "std_streams") {
    // What each standard stream is, and what a read of standard input gets.
    static const char* const kTypes[] = {"disk", "char", "pipe", "unknown"};
    std::string report;
    for (auto which : {platform::StdStream::kInput, platform::StdStream::kOutput,
                       platform::StdStream::kError}) {
      platform::Handle h = platform::std_handle(which);
      report += h == platform::kNoHandle ? "none " : std::string(kTypes[static_cast<int>(platform::file_type(h))]) + " ";
    }
    char buffer[64];
    size_t got = 0;
    platform::Handle in = platform::std_handle(platform::StdStream::kInput);
    if (in != platform::kNoHandle) platform::read_some(in, buffer, sizeof buffer, &got);
    say("written to standard output\n");
    // The report goes to a file because standard output is itself one of the streams under test
    // and may not exist.
    qxtest::write_probe_file(arg, report + "read " + std::to_string(got));
    return 0;
  }
  if (mode == "error") qx::rt::raise_error(std::atoi(arg.c_str()));
  if (mode == "args") {
    args_mode();
    return 0;
  }
  say("unknown mode\n");
  return 1;
}

QX_MAIN_PROGRAM(spine_probe)
