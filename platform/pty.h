// Test support: running a program on a pseudo-terminal, and running one
// with no terminal at all.
//
// Only tests use this; it lets them drive the console layer of a child
// process from the terminal's side. The Win32 backend has no pseudo-
// terminals and reports kErrorNotSupported from PtySession::start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/error.h"
#include "platform/handle.h"

namespace platform {

// The terminal modes of the pseudo-terminal, for comparing before and after.
struct TerminalModes {
  uint32_t input_flags = 0;
  uint32_t output_flags = 0;
  uint32_t control_flags = 0;
  uint32_t local_flags = 0;
  bool canonical = false;  // line editing on
  bool echo = false;
  bool signals = false;  // Ctrl-C and friends become signals
  bool operator==(const TerminalModes& o) const {
    return input_flags == o.input_flags && output_flags == o.output_flags &&
           control_flags == o.control_flags && local_flags == o.local_flags;
  }
  bool operator!=(const TerminalModes& o) const { return !(*this == o); }
};

class PtySession {
 public:
  PtySession() = default;
  ~PtySession();  // kills a child that is still running and closes the terminal
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Whether this platform has pseudo-terminals at all.
  static bool supported();

  // Starts `program` with `argv` (argv[0] included) in a new session whose
  // controlling terminal, standard input, output and error are the slave
  // side of a new pseudo-terminal of `size`, in its usual (cooked) modes.
  OsError start(const std::string& program, const std::vector<std::string>& argv,
                ConsoleSize size);

  // Gives the terminal a new window size, as a terminal window does when it
  // is resized (the child gets SIGWINCH).
  OsError resize(ConsoleSize size);

  // Types bytes at the terminal.
  OsError write(const std::string& bytes);

  // Collects what the child writes until `marker` has appeared in all the
  // output collected so far, or `timeout_ms` passed. True when it appeared.
  bool read_until(const std::string& marker, int timeout_ms);

  // Everything the child has written (as read so far).
  const std::string& output() const { return output_; }

  // The terminal's current modes.
  TerminalModes modes() const;

  // The modes the terminal had when start() made it, before the child ran.
  const TerminalModes& initial_modes() const { return initial_; }

  // Waits for the child to end. True when it ended: `*exit_code` is its exit
  // status, or -1 when a signal ended it, and `*signal` that signal (0 when
  // none); signals are numbered as the OS numbers them. The output written
  // before the end is collected.
  bool wait(int timeout_ms, int* exit_code, int* signal);

 private:
  void drain(int timeout_ms);

  long pid_ = -1;
  Handle master_ = kNoHandle;
  Handle slave_ = kNoHandle;  // kept open so that modes can be read after the child ends
  std::string output_;
  TerminalModes initial_;
};

// Puts a key event into the console's input, as if typed (Win32
// WriteConsoleInput; the console must be open). POSIX has no such thing:
// kErrorNotSupported, and its keys are typed on a PtySession instead.
OsError inject_console_key(const KeyEvent& key);

// Runs `program` with `argv` outside any terminal (POSIX: in a session of its
// own with no controlling terminal; Win32: detached from the console), with
// standard input read from `stdin_path` and standard output and error
// written to `stdout_path`, and waits for it. `*exit_code` as in
// spawn_and_wait.
OsError run_without_terminal(const std::string& program, const std::vector<std::string>& argv,
                             const std::string& stdin_path, const std::string& stdout_path,
                             int* exit_code);

}  // namespace platform
