// Runs a program of the build as a separate process without waiting for it,
// for end-to-end tests that need two processes at once.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"

namespace qxtest {

class BackgroundProgram {
 public:
  // Starts `program` with `args` and `env` (as run_program takes them).
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {});
  // Waits for the program if wait() was not called.
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // Waits for the program to end and returns what it did (once).
  RunResult wait();

 private:
  RunResult result_;
  std::thread thread_;
};

}  // namespace qxtest
