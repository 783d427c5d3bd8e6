/*
 * Runs a program through run_program on a thread of its own, so the caller can go on meanwhile.
 * The thread writes result_, which may be read only after the join in wait().
 */
#include "tests/support/background_process.h"

namespace qxtest {

BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::vector<std::string>& env)
    : thread_([this, program, args, env] { result_ = run_program(program, args, env); }) {}

BackgroundProgram::~BackgroundProgram() {
  if (thread_.joinable()) thread_.join();
}

RunResult BackgroundProgram::wait() {
  // A second call finds nothing to join and returns the same result again.
  if (thread_.joinable()) thread_.join();
  return result_;
}

}  // namespace qxtest
