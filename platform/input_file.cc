// Reading small files by name, on top of the file layer.
#include "platform/input_file.h"

#include "platform/file.h"
#include "platform/file_system.h"

namespace platform {

OsError open_input_file(const std::string& path, Handle* handle) {
  OpenOptions options;
  options.access = kAccessRead;
  options.share = kShareRead | kShareWrite;
  options.disposition = Disposition::kOpenExisting;
  return open_file(path, options, handle);
}

void close_input_file(Handle handle) {
  if (handle != kNoHandle) close_file(handle);
}

bool is_existing_file(const std::string& path) {
  FileDetails details;
  return file_details(path, &details) == kOk && details.kind != FileKind::kDirectory;
}

}  // namespace platform
