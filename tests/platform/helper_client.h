// Starting platform_helper (platform_helper.cc) from a test.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace qxtest {

// Runs the helper with `args` and returns the number it printed; -1 when it
// did not start or printed nothing.
inline long run_helper(const std::vector<std::string>& args) {
  RunResult r = run_program(program_path("platform_helper"), args);
  if (!r.started || r.out.empty()) return -1;
  return std::strtol(r.out.c_str(), nullptr, 10);
}

}  // namespace qxtest
