// Operations by name on POSIX, with the Win32 results: details and times,
// the read-only attribute, delete, rename, directories, the current
// directory, free space and temporary names.
#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "platform/fault.h"
#include "platform/posix/file_internal.h"
#include "platform/posix/posix_error.h"
#include "platform/process.h"
#include "platform/time.h"

namespace platform {

using namespace posix_files;

namespace {

// Gives an injected fault for this point the first say. Callers return its error before they touch
// the file system, so a simulated failure leaves nothing half done.
OsError check_fault(FaultPoint point) {
  Fault fault;
  return take_fault(point, &fault) ? fault.error : kOk;
}

// Win32 reports "not a directory" where a directory was asked for.
OsError not_a_directory_error(int err, const std::string& name) {
  // ENOTDIR has two causes, and the second lookup separates them. With "a.txt" a plain file,
  // "a.txt" itself can be looked up and gives kErrorDirectory, while "a.txt/b" cannot and goes to
  // path_error. The errno value comes in as an argument because stat may overwrite it.
  struct stat st;
  if (err == ENOTDIR && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    return kErrorDirectory;
  return path_error(err, name);
}

}  // namespace

// Device names are settled before the disk is asked, and `*details` is written only on success.
// Links are followed, so kind, size and time are those of the target.
OsError file_details(const std::string& path, FileDetails* details) {
  if (OsError err = check_fault(FaultPoint::kDetails)) return err;
  const std::string name = os_path(path);
  if (refused_name(name)) return kErrorInvalidName;
  OsError dev_err = kOk;
  if (device_path(name, &dev_err)) {
    if (dev_err) return dev_err;
    *details = FileDetails{};
    details->kind = FileKind::kDevice;
    return kOk;
  }
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return path_error(errno, name);
  FileDetails d;
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    d.kind = S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kDirectory;
    // A directory's st_size depends on the file system, so 0 is reported instead.
    d.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    d.modified = local_date_time(st.st_mtime);
    // Hidden is judged from the name as given and read-only from the mode of what it leads to,
    // which differ for a symbolic link.
    d.attributes = attributes_of(last_component(name), st.st_mode);
  } else {
    // Pipes, sockets and device nodes keep the default size, time and attributes.
    d.kind = FileKind::kDevice;
  }
  *details = d;
  return kOk;
}

OsError set_modified_time(const std::string& path, const DateTime& when) {
  time_t t;
  // The date is converted first, so one that makes no time is rejected before the file is touched.
  if (!time_from_local(when, &t)) return kErrorInvalidParameter;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the second entry, the modification time, is set, to
  // whole seconds.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  const std::string name = os_path(path);
  if (::utimensat(AT_FDCWD, name.c_str(), times, 0) != 0) return path_error(errno, name);
  return kOk;
}

OsError set_read_only(const std::string& path, bool read_only) {
  const std::string name = os_path(path);
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return path_error(errno, name);
  mode_t mode = st.st_mode & 07777;
  // The two directions are not symmetric. Mode 0664 becomes 0444 when set read-only, and 0644 when
  // cleared, because only the owner's write bit comes back.
  mode = read_only ? (mode & ~kWriteBits) : (mode | S_IWUSR);
  if (::chmod(name.c_str(), mode) != 0) return path_error(errno, name);
  return kOk;
}

OsError delete_file(const std::string& path) {
  if (OsError err = check_fault(FaultPoint::kDelete)) return err;
  const std::string name = os_path(path);
  if (refused_name(name)) return kErrorInvalidName;
  struct stat st;
  // lstat looks at the entry itself: a symbolic link is removed as a link and, not being a regular
  // file, skips the read-only and in-use checks below.
  if (::lstat(name.c_str(), &st) != 0) return path_error(errno, name);
  if (S_ISDIR(st.st_mode)) return kErrorAccessDenied;
  // unlink asks for write permission on the directory, not on the file, so without this test a
  // read-only file would be deleted.
  if (S_ISREG(st.st_mode) && !(st.st_mode & kWriteBits)) return kErrorAccessDenied;
  int guard = -1;
  if (S_ISREG(st.st_mode)) {
    if (OsError err = take_not_in_use(name, &guard)) return err;
  }
  // The error is worked out before close_guard, which could change errno. The guard has to outlast
  // the unlink, or an open could come between check and removal.
  OsError err = ::unlink(name.c_str()) == 0 ? kOk : path_error(errno, name);
  close_guard(guard);
  return err;
}

OsError rename_file(const std::string& from, const std::string& to) {
  if (OsError err = check_fault(FaultPoint::kRename)) return err;
  const std::string source = os_path(from);
  const std::string target = os_path(to);
  if (refused_name(source) || refused_name(target)) return kErrorInvalidName;
  struct stat st;
  if (::lstat(source.c_str(), &st) != 0) return path_error(errno, source);
  int guard = -1;
  if (S_ISREG(st.st_mode)) {
    if (OsError err = take_not_in_use(source, &guard)) return err;
  }
  OsError err = kOk;
  // Plain rename would silently replace an existing target; this flag makes the kernel test and
  // rename in one step. Renaming a file to its own name therefore reports kErrorAlreadyExists.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without RENAME_NOREPLACE: test, then rename.
      struct stat existing;
      if (::lstat(target.c_str(), &existing) == 0)
        err = kErrorAlreadyExists;
      else if (::rename(source.c_str(), target.c_str()) != 0)
        err = path_error(errno, target);
    } else {
      // lstat has already found the source, so a missing path is looked for on the target side.
      err = errno == EEXIST ? kErrorAlreadyExists : path_error(errno, target);
    }
  }
  close_guard(guard);
  return err;
}

OsError create_directory(const std::string& path) {
  if (OsError err = check_fault(FaultPoint::kDirectory)) return err;
  const std::string name = os_path(path);
  if (refused_name(name)) return kErrorInvalidName;
  if (::mkdir(name.c_str(), 0777) == 0) return kOk;
  if (errno == EEXIST) return kErrorAlreadyExists;
  // For mkdir, ENOENT means a missing parent, so the lookup in path_error is not needed.
  if (errno == ENOENT) return kErrorPathNotFound;
  return error_from_errno(errno);
}

OsError remove_directory(const std::string& path) {
  if (OsError err = check_fault(FaultPoint::kDirectory)) return err;
  const std::string name = os_path(path);
  if (::rmdir(name.c_str()) == 0) return kOk;
  // POSIX lets a system report a non-empty directory with either value.
  if (errno == ENOTEMPTY || errno == EEXIST) return kErrorDirNotEmpty;
  return not_a_directory_error(errno, name);
}

OsError current_directory(std::string* path) {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) {
      *path = buf.data();
      return kOk;
    }
    if (errno != ERANGE) return error_from_errno(errno);
    // ERANGE means the buffer was too small: 4096 grows to 8192, and so on until the path fits.
    buf.resize(buf.size() * 2);
  }
}

OsError set_current_directory(const std::string& path) {
  if (OsError err = check_fault(FaultPoint::kDirectory)) return err;
  const std::string name = os_path(path);
  if (::chdir(name.c_str()) == 0) return kOk;
  return not_a_directory_error(errno, name);
}

OsError disk_space(const std::string& path, uint64_t* free_bytes, uint64_t* total_bytes) {
  const std::string name = path.empty() ? std::string(".") : os_path(path);
  // f_bavail counts the blocks open to unprivileged users, without the reserved ones. The block
  // count is widened before multiplying: 2,000,000 blocks of 4096 bytes already exceed 32 bits.
  struct statvfs vfs;
  if (::statvfs(name.c_str(), &vfs) != 0) return path_error(errno, name);
  *free_bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  *total_bytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  return kOk;
}

OsError temp_file_name(const std::string& directory, const std::string& prefix,
                       std::string* name) {
  if (OsError err = check_fault(FaultPoint::kTempName)) return err;
  std::string base = directory;
  // Directory "out", prefix "report" and number 0x1A give "out/rep001A.TMP". An empty directory
  // gets no separator, so the name stays relative to the current directory.
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  base += prefix.substr(0, 3);
  // Like Win32: start from the clock, step on while names are taken.
  uint32_t start = static_cast<uint32_t>(monotonic_ms() ^ (process_id() << 4)) & 0xFFFF;
  for (uint32_t i = 0; i < 0xFFFF; ++i) {
    // Each number from 1 to FFFF comes up once, whatever the start: from FFFE the first is FFFF
    // and the next wraps to 1.
    uint32_t unique = (start + i) % 0xFFFF + 1;  // 1..FFFF: 0 has a meaning to Win32
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unique));
    std::string candidate = base + digits + ".TMP";
    const std::string os_name = os_path(candidate);
    // O_EXCL makes the existence test and the creation one step, so two processes cannot get the
    // same name. The empty file stays behind to reserve it.
    int fd = ::open(os_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      ::close(fd);
      *name = candidate;
      return kOk;
    }
    if (errno == EINTR) {
      // Repeats the same number after a signal. At i = 0 the unsigned value wraps, and the loop's
      // increment brings it back to 0.
      --i;
      continue;
    }
    if (errno != EEXIST) return path_error(errno, os_name);
  }
  return kErrorFileExists;
}

}  // namespace platform
