// The librarian front end: runs the linker "link.exe" in library mode, with
// "-lib" in front of the caller's own arguments, and ends with its exit code.
#pragma once

#include <cstddef>
#include <cstdio>

namespace libfront {

// Buffer sizes, terminating null included: the drive and the directory of
// the program's own path, and the composed linker path.
constexpr size_t kDriveSize = 3;
constexpr size_t kDirectorySize = 256;
constexpr size_t kPathSize = 260;

// Composes in `path` the linker's path beside the program started under
// `program`: its drive and directory followed by "link" and ".exe". Returns
// false, with `path` empty, when the drive, the directory or the whole path
// does not fit its buffer.
bool linker_beside(const char* program, char (&path)[kPathSize]);

// Allocates the linker's argument vector with `allocate`: argc + 2 pointers,
// argv[0], "-lib", argv[1] to argv[argc - 1], then a null pointer. The
// strings are the caller's, not copies. Null when the allocation fails; the
// caller frees the vector with std::free when `allocate` is std::malloc.
const char** linker_arguments(int argc, char* const* argv, void* (*allocate)(size_t));

// Starts the linker at `beside` (empty: none there) and waits for it; when
// that start fails, starts "link.exe" through the executable search path.
// Returns false when neither starts; otherwise `*exit_code` is the linker's.
bool run_linker(const char* beside, const char* const* args, int* exit_code);

// The whole program for main's `argc` (at least 1) and `argv`: the vector
// comes from `allocate` (std::malloc, or a stand-in whose memory std::free
// releases), messages go to `out`, the result is the exit code.
int run(int argc, char* const* argv, void* (*allocate)(size_t), std::FILE* out);

}  // namespace libfront
