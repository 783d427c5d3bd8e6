// A command started through the system's shell with one end of a pipe as
// its standard input or standard output, for files that read from or write
// to a command.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/handle.h"

namespace platform {

enum class PipeDirection {
  kFromCommand,  // we read what the command writes to its standard output
  kToCommand,    // we write what the command reads from its standard input
  kBoth,         // both: `ours` is written, `ours_read` read
};

struct CommandPipe {
  Handle ours = kNoHandle;       // our end of the pipe: read or write it, close it
  Handle ours_read = kNoHandle;  // kBoth: our end of the pipe from the command
  uint32_t process = 0;     // the command's process identifier
  uintptr_t waiter = 0;     // backend data for finish_command
};

// Starts `command` through the shell ("/bin/sh -c" on POSIX, "cmd /c" on
// Win32); the command's other standard streams are this process's. On
// failure nothing is left open or running.
OsError start_command(const std::string& command, PipeDirection direction, CommandPipe* pipe);

// Closes our ends (the command sees end of input, or a broken pipe) and waits
// for the command to end; `*exit_code` receives its exit status.
OsError finish_command(CommandPipe* pipe, int* exit_code);

}  // namespace platform
