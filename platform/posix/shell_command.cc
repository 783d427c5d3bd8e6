/*
 * Runs a command through the C library's shell and folds how it ended into one number, so a shell
 * killed by signal 9 gives 137.
 */
#include <sys/wait.h>

#include <cstdlib>

#include "platform/shell_command.h"

namespace platform {

OsError run_shell_command(const std::string& command, int* exit_status) {
  int status = std::system(command.c_str());
  if (status == -1) return kErrorNotEnoughMemory;
  if (WIFEXITED(status)) {
    // A command may itself return 127, so this means "not found" only when no shell is available.
    if (WEXITSTATUS(status) == 127 && std::system(nullptr) == 0) return kErrorFileNotFound;
    *exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    *exit_status = 128 + WTERMSIG(status);
  } else {
    *exit_status = status;
  }
  return kOk;
}

}  // namespace platform
