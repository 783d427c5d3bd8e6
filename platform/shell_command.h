// Running a command line through the system's command interpreter
// (/bin/sh -c on POSIX, the COMSPEC interpreter with /c on Win32), as the
// C library's system() does. The child shares the standard streams.
#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// Runs `command` and waits for it. kOk with `*exit_status` the command's
// exit status (on POSIX 128 plus the signal number when a signal ended
// it), or the OS error when no interpreter could be started
// (`*exit_status` unchanged).
OsError run_shell_command(const std::string& command, int* exit_status);

}  // namespace platform
