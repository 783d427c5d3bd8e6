// Shared libraries: loading one by name, finding one already in the
// process, looking up its entry points, freeing it.
//
// A name without an extension gets the target's one (".dll" on Win32,
// ".so" on POSIX) before the search. How a name without a directory is
// found:
// - Win32: as LoadLibrary searches (the executable's directory, the system
//   directories, the current directory, then PATH).
// - POSIX: the executable's directory, the current directory, then as
//   dlopen searches (LD_LIBRARY_PATH, the cache, the system directories),
//   so that the order is close to the Win32 one. '\' in a name becomes '/'.
#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// An opaque library handle; null means none.
using LibraryHandle = void*;

// `name` with the target's library extension added when its last component
// has no extension.
std::string library_file_name(const std::string& name);

// Loads the library `name` (see above) into the process. kOk with `*out`
// set, or the OS error (kErrorModNotFound when it cannot be found, another
// number when the file was found but cannot be loaded). Every successful
// load must be matched by free_library().
OsError load_library(const std::string& name, LibraryHandle* out);

// The handle of a library of that name already in the process, without
// loading it or taking a reference; null when there is none. The handle is
// not to be freed by the caller.
LibraryHandle find_loaded_library(const std::string& name);

// The address of the entry point `symbol` of `library`, or null.
void* library_symbol(LibraryHandle library, const std::string& symbol);

// Drops one reference taken by load_library().
void free_library(LibraryHandle library);

// The address range [*begin, *end) that `library`'s image occupies; false
// when it cannot be told.
bool library_address_range(LibraryHandle library, const void** begin, const void** end);

// Whether a file named like the library (extension added as above) exists
// where load_library() would look for it.
bool library_file_on_search_path(const std::string& name);

// The module not found error of library loading (Win32 number).
constexpr OsError kErrorModNotFound = 126;

}  // namespace platform
