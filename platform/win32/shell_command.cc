/*
 * Runs a command through the C library's system() and turns a failure to start it, told by errno,
 * into an OsError.
 */
#include <cerrno>
#include <cstdlib>

#include "platform/shell_command.h"

namespace platform {

OsError run_shell_command(const std::string& command, int* exit_status) {
  errno = 0;
  int status = std::system(command.c_str());
  if (status == -1 && errno != 0) return errno == ENOENT ? kErrorFileNotFound : kErrorNotEnoughMemory;
  *exit_status = status;
  return kOk;
}

}  // namespace platform
