// Files on POSIX: open with Win32 access and deny modes, reads, writes,
// positioning, size, end of file, flush.
//
// Deny modes are emulated with shared open-file-description locks on the
// four reserved bytes of file_lock.h, tested and taken under flock(LOCK_EX)
// on the new descriptor, so that two opens never pass each other's check.
// Open file descriptions (unlike classic fcntl locks, which belong to the
// process) conflict between descriptors of one process as between
// processes, and vanish only when their own descriptor closes.
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault.h"
#include "platform/held_locks.h"
#include "platform/posix/file_internal.h"
#include "platform/posix/posix_error.h"

namespace platform {

using namespace posix_files;

namespace {

int fd_of(Handle h) { return static_cast<int>(h); }

int exact_flags(uint32_t access) {
  if ((access & kAccessRead) && (access & kAccessWrite)) return O_RDWR;
  if (access & kAccessWrite) return O_WRONLY;
  return O_RDONLY;
}

int open_retrying(const char* path, int flags, mode_t mode) {
  for (;;) {
    int fd = ::open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Opens a device or other non-regular file with exactly the access asked
// for (a FIFO opened read-write would never wait for its other end).
OsError open_plain(const char* path, uint32_t access, int extra, Handle* handle) {
  int fd = open_retrying(path, exact_flags(access) | extra | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return error_from_errno(errno);
  remember_access(fd, access);
  *handle = static_cast<Handle>(fd);
  return kOk;
}

// Tests the marks that conflict with this open and takes its own; the
// caller holds the guard. kOk, kErrorSharingViolation or an OS error.
OsError claim_share(int fd, uint32_t access, uint32_t share) {
  struct Check {
    bool applies;
    uint64_t mark;
  };
  const Check checks[] = {
      {(access & kAccessRead) != 0, kMarkDenyRead},
      {(access & kAccessWrite) != 0, kMarkDenyWrite},
      {(share & kShareRead) == 0, kMarkOpenRead},
      {(share & kShareWrite) == 0, kMarkOpenWrite},
  };
  for (const Check& c : checks) {
    if (!c.applies) continue;
    bool held = false;
    if (int err = ofd_held(fd, c.mark, &held)) return error_from_errno(err);
    if (held) return kErrorSharingViolation;
  }
  const Check marks[] = {
      {(access & kAccessRead) != 0, kMarkOpenRead},
      {(access & kAccessWrite) != 0, kMarkOpenWrite},
      {(share & kShareRead) == 0, kMarkDenyRead},
      {(share & kShareWrite) == 0, kMarkDenyWrite},
  };
  for (const Check& m : marks) {
    if (!m.applies) continue;
    if (int err = ofd_lock(fd, F_RDLCK, m.mark, 1, false)) return error_from_errno(err);
  }
  return kOk;
}

bool truncates(Disposition d) {
  return d == Disposition::kTruncateExisting || d == Disposition::kCreateAlways;
}

// Applies an armed fault to a transfer: `*size` is cut to what may really
// move, `*fault_error` is what the call reports afterwards. False when the
// call takes no fault.
bool transfer_fault(FaultPoint point, size_t* size, OsError* fault_error) {
  Fault fault;
  if (!take_fault(point, &fault)) return false;
  *size = std::min(*size, fault.max_bytes);
  *fault_error = fault.error;
  return true;
}

OsError check_fault(FaultPoint point) {
  Fault fault;
  return take_fault(point, &fault) ? fault.error : kOk;
}

// One attempt at opening the disk file `name`. kNameChanged when, once the
// guard was held, the name no longer named the file opened (another process
// deleted or renamed it in between): the caller tries again.
constexpr OsError kNameChanged = ~static_cast<OsError>(0);

OsError open_disk_file(const std::string& name, const OpenOptions& options, Handle* handle) {
  const uint32_t access = options.access & (kAccessRead | kAccessWrite);
  const uint32_t share = options.share & (kShareRead | kShareWrite);
  struct stat st;
  const bool existed = ::stat(name.c_str(), &st) == 0;
  if (existed) {
    if (S_ISDIR(st.st_mode)) return kErrorAccessDenied;
    if (options.disposition == Disposition::kCreateNew) return kErrorFileExists;
    if (!S_ISREG(st.st_mode)) return open_plain(name.c_str(), access, 0, handle);
    // The read-only attribute holds for every user, as on Win32.
    if (!(st.st_mode & kWriteBits) && ((access & kAccessWrite) || truncates(options.disposition)))
      return kErrorAccessDenied;
  } else if (options.disposition == Disposition::kOpenExisting ||
             options.disposition == Disposition::kTruncateExisting) {
    return path_error(errno, name);
  }

  int create = 0;
  switch (options.disposition) {
    case Disposition::kCreateNew: create = O_CREAT | O_EXCL; break;
    case Disposition::kOpenAlways:
    case Disposition::kCreateAlways: create = O_CREAT; break;
    default: break;
  }
  const int common = create | O_CLOEXEC | O_NOCTTY | (options.write_through ? O_SYNC : 0);
  const mode_t mode = options.read_only ? 0444 : 0666;
  // Read-write when the file allows it: the marks and locks need it.
  int fd = open_retrying(name.c_str(), O_RDWR | common, mode);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY) &&
      access != (kAccessRead | kAccessWrite))
    fd = open_retrying(name.c_str(), exact_flags(access) | common, mode);
  if (fd < 0) return errno == EEXIST ? kErrorFileExists : path_error(errno, name);

  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kErrorAccessDenied;
  }
  if (S_ISREG(st.st_mode) && access != 0) {
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) {
      // A file this process may write but not read cannot carry the marks.
      ::close(fd);
      return kErrorAccessDenied;
    }
    if (int err = lock_guard(fd)) {
      ::close(fd);
      return error_from_errno(err);
    }
    if (!still_named(fd, name)) {
      unlock_guard(fd);
      ::close(fd);
      return kNameChanged;
    }
    OsError err = claim_share(fd, access, share);
    if (err == kOk && truncates(options.disposition) && st.st_size != 0 &&
        ::ftruncate(fd, 0) != 0)
      err = error_from_errno(errno);
    unlock_guard(fd);
    if (err) {
      ::close(fd);
      return err;
    }
  }
  remember_access(fd, access);
  *handle = static_cast<Handle>(fd);
  return kOk;
}

}  // namespace

OsError open_file(const std::string& path, const OpenOptions& options, Handle* handle) {
  *handle = kNoHandle;
  if (OsError err = check_fault(FaultPoint::kOpen)) return err;
  const uint32_t access = options.access & (kAccessRead | kAccessWrite);
  const std::string name = os_path(path);

  OsError dev_err = kOk;
  if (const char* dev = device_path(name, &dev_err)) {
    if (dev_err) return dev_err;
    return open_plain(dev, access, 0, handle);
  }
  if (refused_name(name)) return kErrorInvalidName;
  for (int attempt = 0; attempt <= kNameRetries; ++attempt) {
    OsError err = open_disk_file(name, options, handle);
    if (err != kNameChanged) return err;
  }
  return kErrorSharingViolation;
}

OsError close_file(Handle h) {
  int fd = fd_of(h);
  forget_access(fd);
  held_locks::forget(h);
  // Linux releases the descriptor even when close reports an error: never retry.
  return ::close(fd) == 0 ? kOk : error_from_errno(errno);
}

FileType file_type(Handle h) {
  struct stat st;
  if (::fstat(fd_of(h), &st) != 0) return FileType::kUnknown;
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return FileType::kDisk;
  if (S_ISCHR(st.st_mode)) return FileType::kCharacter;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FileType::kPipe;
  return FileType::kUnknown;
}

OsError seek_file(Handle h, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  if (::lseek(fd_of(h), static_cast<off_t>(offset), SEEK_SET) < 0) return error_from_errno(errno);
  return kOk;
}

OsError read_file(Handle h, void* data, size_t size, size_t* got) {
  *got = 0;
  OsError fault_error = kOk;
  const bool faulted = transfer_fault(FaultPoint::kRead, &size, &fault_error);
  if (!(handle_access(fd_of(h)) & kAccessRead)) return kErrorAccessDenied;
  if (!faulted || size > 0) {
    for (;;) {
      ssize_t n = ::read(fd_of(h), data, size);
      if (n >= 0) {
        *got = static_cast<size_t>(n);
        break;
      }
      if (errno != EINTR) return error_from_errno(errno);
    }
  }
  return faulted ? fault_error : kOk;
}

OsError write_file(Handle h, const void* data, size_t size, size_t* written) {
  *written = 0;
  OsError fault_error = kOk;
  const bool faulted = transfer_fault(FaultPoint::kWrite, &size, &fault_error);
  if (!(handle_access(fd_of(h)) & kAccessWrite)) return kErrorAccessDenied;
  const char* p = static_cast<const char*>(data);
  while (*written < size) {
    ssize_t n = ::write(fd_of(h), p + *written, size - *written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return error_from_errno(errno);
    }
    if (n == 0) return kErrorDiskFull;
    *written += static_cast<size_t>(n);
  }
  return faulted ? fault_error : kOk;
}

OsError read_file_at(Handle h, uint64_t offset, void* data, size_t size, size_t* got) {
  *got = 0;
  if (OsError err = seek_file(h, offset)) return err;
  return read_file(h, data, size, got);
}

OsError write_file_at(Handle h, uint64_t offset, const void* data, size_t size,
                      size_t* written) {
  *written = 0;
  if (OsError err = seek_file(h, offset)) return err;
  return write_file(h, data, size, written);
}

OsError pread_file(Handle h, uint64_t offset, void* data, size_t size, size_t* got) {
  *got = 0;
  OsError fault_error = kOk;
  const bool faulted = transfer_fault(FaultPoint::kRead, &size, &fault_error);
  if (!(handle_access(fd_of(h)) & kAccessRead)) return kErrorAccessDenied;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  if (!faulted || size > 0) {
    for (;;) {
      ssize_t n = ::pread(fd_of(h), data, size, static_cast<off_t>(offset));
      if (n >= 0) {
        *got = static_cast<size_t>(n);
        break;
      }
      if (errno != EINTR) return error_from_errno(errno);
    }
  }
  return faulted ? fault_error : kOk;
}

OsError pwrite_file(Handle h, uint64_t offset, const void* data, size_t size, size_t* written) {
  *written = 0;
  OsError fault_error = kOk;
  const bool faulted = transfer_fault(FaultPoint::kWrite, &size, &fault_error);
  if (!(handle_access(fd_of(h)) & kAccessWrite)) return kErrorAccessDenied;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  const char* p = static_cast<const char*>(data);
  while (*written < size) {
    ssize_t n = ::pwrite(fd_of(h), p + *written, size - *written,
                         static_cast<off_t>(offset + *written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return error_from_errno(errno);
    }
    if (n == 0) return kErrorDiskFull;
    *written += static_cast<size_t>(n);
  }
  return faulted ? fault_error : kOk;
}

OsError file_size(Handle h, uint64_t* size) {
  if (OsError err = check_fault(FaultPoint::kSize)) return err;
  struct stat st;
  if (::fstat(fd_of(h), &st) != 0) return error_from_errno(errno);
  *size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  return kOk;
}

OsError file_identity(Handle h, FileIdentity* id) {
  struct stat st;
  if (::fstat(fd_of(h), &st) != 0) return error_from_errno(errno);
  id->volume = static_cast<uint64_t>(st.st_dev);
  id->index = static_cast<uint64_t>(st.st_ino);
  return kOk;
}

OsError set_end_of_file(Handle h, uint64_t offset) {
  if (OsError err = check_fault(FaultPoint::kSetEndOfFile)) return err;
  if (!(handle_access(fd_of(h)) & kAccessWrite)) return kErrorAccessDenied;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  for (;;) {
    if (::ftruncate(fd_of(h), static_cast<off_t>(offset)) == 0) break;
    if (errno != EINTR) return error_from_errno(errno);
  }
  return seek_file(h, offset);
}

OsError flush_file(Handle h) {
  if (OsError err = check_fault(FaultPoint::kFlush)) return err;
  for (;;) {
    if (::fsync(fd_of(h)) == 0) return kOk;
    if (errno != EINTR) return error_from_errno(errno);
  }
}

}  // namespace platform
