// Reading small files by name (configuration and message files) and
// testing whether a name is an existing file.
//
// Names are written as on Win32: "\" and "/" both separate components (the
// POSIX backend turns "\" into "/").
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/handle.h"

namespace platform {

// Opens an existing file for sequential reading with read_some(), sharing
// it with every other opener. A directory cannot be opened
// (kErrorAccessDenied). The caller closes the handle with close_input_file.
OsError open_input_file(const std::string& path, Handle* handle);

// Closes a handle from open_input_file; kNoHandle is ignored.
void close_input_file(Handle handle);

// Whether `path` names an existing file that is not a directory.
bool is_existing_file(const std::string& path);

// Closes an input file when it goes out of scope.
class InputFileGuard {
 public:
  InputFileGuard() = default;
  ~InputFileGuard() { close_input_file(handle_); }
  InputFileGuard(const InputFileGuard&) = delete;
  InputFileGuard& operator=(const InputFileGuard&) = delete;
  Handle* out() { return &handle_; }
  Handle get() const { return handle_; }

 private:
  Handle handle_ = kNoHandle;
};

}  // namespace platform
