/*
 * Opens existing files for reading and tests for their presence, taking '\' as a separator and
 * refusing directories in both cases.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/posix_error.h"

namespace platform {

namespace {

std::string native_path(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

OsError open_input_file(const std::string& path, Handle* handle) {
  int fd;
  do {
    fd = ::open(native_path(path).c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return error_from_errno(errno);
  // Opening a directory read-only succeeds on POSIX, so it has to be recognised afterwards; the
  // descriptor is closed before the error is returned.
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kErrorAccessDenied;
  }
  *handle = static_cast<Handle>(fd);
  return kOk;
}

void close_input_file(Handle handle) {
  if (handle != kNoHandle) ::close(static_cast<int>(handle));
}

bool is_existing_file(const std::string& path) {
  struct stat st;
  return ::stat(native_path(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace platform
