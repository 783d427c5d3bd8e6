// Starting another program and waiting for it.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

struct SpawnOptions {
  // Files that become the child's standard streams; empty keeps the
  // parent's. Output files are created or truncated.
  std::string stdin_path;
  std::string stdout_path;
  std::string stderr_path;
  // "NAME=value" entries set in the child's environment on top of this
  // process's; "NAME=" removes NAME.
  std::vector<std::string> env;
  // Directory the child starts in; empty keeps the parent's.
  std::string directory;
};

// Starts `program` with the argument vector `argv` (argv[0] included, passed
// as given) and waits for it to end. With `search_path` a program name
// without a directory is looked for along the PATH of this process (not
// one set through `options.env`); otherwise it is used as a path. The child
// receives exactly these elements: on Win32, where a command line is one
// string, each element is quoted so that the child's C library splits it
// back into the same elements.
//
// How a backend finds the program:
// - Win32: a name without '\', '/' or ':' is searched for in the current
//   directory, then in each ';'-separated PATH entry; ".exe" is tried after
//   a name without extension, both when searching and when given a path.
// - POSIX: '\' in `program` becomes '/'; a name without '/' is searched for
//   in the ':'-separated PATH entries only (not the current directory,
//   unless PATH names it), and the name is used as it is, with no ".exe"
//   added.
// The child inherits this process's standard streams unless `options`
// redirects them (on Win32 with every other inheritable handle, as the C
// library's spawn functions do).
//
// On success `*exit_code` is the child's exit code (on POSIX its exit
// status, or 128 plus the signal number when a signal ended it). A program
// that cannot be started returns the OS error (kErrorFileNotFound when it
// does not exist) and leaves `*exit_code` unchanged.
OsError spawn_and_wait(const std::string& program, const std::vector<std::string>& argv,
                       bool search_path, int* exit_code, const SpawnOptions& options = {});

// The same with the argument vector as the C library keeps it: `argv` is a
// null-terminated array of pointers to the elements, used during the call
// and not kept. `program` and `argv` must not be null.
OsError spawn_and_wait(const char* program, const char* const* argv, bool search_path,
                       int* exit_code, const SpawnOptions& options = {});

// The Win32 command line that hands `argv` to a child unchanged.
std::string quote_command_line(const std::vector<std::string>& argv);

// The same for a null-terminated array of strings.
std::string quote_command_line(const char* const* argv);

}  // namespace platform
