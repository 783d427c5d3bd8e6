// The running process: its command line, environment and exit.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

// The process command line as one string, as a Windows console passes it:
// on Win32 what GetCommandLine gives; on POSIX the argument vector joined
// with single spaces, an element that contains a space (or is empty)
// wrapped in double quotes and its own double quotes kept as they are.
std::string command_line();

// Full path of the running executable; empty when it cannot be found.
std::string executable_path();

// The value of an environment variable, or false when it is not set.
// The name is matched as the OS matches it (without case on Win32).
bool get_env(const std::string& name, std::string* value);

// Sets a variable; an empty value removes it. kOk or the OS error.
OsError set_env(const std::string& name, const std::string& value);

// Every "NAME=value" string of the process environment, in OS order.
std::vector<std::string> environment();

// Ends the process at once with `code` (no static destructors, no
// flushing of C streams beyond what the OS does). On POSIX the status is
// the low byte: -1 is seen as 255, -2 as 254.
[[noreturn]] void exit_process(int code);

// Process identifier.
uint32_t process_id();

// Opens the null device on each of the standard streams that the process
// was started without (POSIX: descriptors 0-2 closed), so that the files
// and objects the process opens later never take their numbers and a write
// to standard output cannot land in one of them. Nothing to do on Win32.
void guard_standard_streams();

// Whether a process with identifier `pid` is running now (of any user).
bool process_exists(uint32_t pid);

}  // namespace platform

namespace platform {

// Makes failed disk accesses return errors to the caller instead of
// showing a system dialog (Win32 critical-error and open-file boxes); no
// effect where the OS shows none.
void suppress_error_dialogs();

}  // namespace platform
