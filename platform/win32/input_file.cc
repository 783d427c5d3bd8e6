/*
 * Opens existing files for reading with full sharing, so others may write, rename or delete them
 * meanwhile, and tests whether a name is a file.
 */
#include "platform/input_file.h"

#include <windows.h>

namespace platform {

OsError open_input_file(const std::string& path, Handle* handle) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The caller's handle is left untouched on failure.
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
  *handle = reinterpret_cast<Handle>(h);
  return kOk;
}

void close_input_file(Handle handle) {
  if (handle != kNoHandle) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

bool is_existing_file(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  // A missing name and a failed lookup both give false.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
