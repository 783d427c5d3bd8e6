// Runs a program of the build as a separate process, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "platform/spawn.h"

namespace qxtest {

struct RunResult {
  int exit_code = -12345;  // as the OS reports it (see exit_code_of)
  bool started = false;
  std::string out;  // standard output, as bytes
  std::string err;  // standard error, as bytes
};

// The directory of the running test program; the build puts every program
// there.
std::string program_dir();

// Full path of a program of the build (".exe" added on win32).
std::string program_path(const std::string& name);

// Runs `program` with `args` (argv[0] is the program path unless
// `argv0` is given), standard input from `input` (empty for none).
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, const std::string& input = "",
                      const std::string* argv0 = nullptr);

// What an exit code of the run-time looks like from outside: -1 and -2 are
// 255 and 254 on POSIX (only the low byte survives) and themselves on win32.
int exit_code_of(int run_time_code);

}  // namespace qxtest
