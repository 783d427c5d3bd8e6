// qxfile: looks into record files and repairs indexed ones. The commands
// run in process on the run-time and the file-handler module; `run` takes
// the words after the program name and returns the exit code (0 success or
// a clean file, 1 a damaged file or a failed repair, 2 a usage error or a
// file that cannot be read).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qx::qxfile {

constexpr int kExitOk = 0;
constexpr int kExitDamaged = 1;
constexpr int kExitUsage = 2;

struct Io {
  std::function<void(const std::string&)> out;   // the result
  std::function<void(const std::string&)> err;   // messages and the progress line
  std::function<bool(std::string*)> read_input;  // all of standard input
  bool progress_terminal = false;                // standard error is a terminal
};

int run(const std::vector<std::string>& args, Io& io);

std::string usage_text();

}  // namespace qx::qxfile
