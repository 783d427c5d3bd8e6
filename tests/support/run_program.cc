/*
 * Finds programs next to the running test program and runs them to their end, with the standard
 * streams redirected to files in a temporary directory. Input is written before the start and both
 * outputs are read back after the exit, so a caller gets the whole result at once.
 */
#include "tests/support/run_program.h"

#include <filesystem>

#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace qxtest {

namespace fs = std::filesystem;

std::string program_dir() { return fs::path(platform::executable_path()).parent_path().string(); }

std::string program_path(const std::string& name) {
  fs::path p = fs::path(program_dir()) / name;
  // The name with ".exe" is tried first; when no such file exists the plain path is returned
  // without checking it.
  if (fs::exists(p.string() + ".exe")) return p.string() + ".exe";
  return p.string();
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& input,
                      const std::string* argv0) {
  // Removed with its files on return, so the outputs must be read into the result before that.
  TempDir io;
  platform::SpawnOptions options;
  options.stdout_path = io.file("out");
  options.stderr_path = io.file("err");
  options.stdin_path = io.file("in");
  write_file(options.stdin_path, input);
  options.env = env;
  std::vector<std::string> argv{argv0 ? *argv0 : program};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult result;
  result.started = platform::spawn_and_wait(program, argv, false, &result.exit_code, options) ==
                   platform::kOk;
  result.out = read_file(options.stdout_path);
  result.err = read_file(options.stderr_path);
  return result;
}

int exit_code_of(int run_time_code) {
#ifdef _WIN32
  return run_time_code;
#else
  return run_time_code & 0xFF;
#endif
}

}  // namespace qxtest
