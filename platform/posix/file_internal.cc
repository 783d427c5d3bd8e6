// Helpers shared by the POSIX file, lock, file-system and directory sources:
// names and devices, the access of each handle, open-file-description locks
// and the deny-mode marks, local times.
#include "platform/posix/file_internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file.h"
#include "platform/posix/posix_error.h"

namespace platform {
namespace posix_files {

// Offsets arrive as uint64_t and are cast to off_t; a 32-bit off_t would silently cut them.
static_assert(sizeof(off_t) == 8, "the POSIX file backend needs 64-bit offsets");

namespace {

struct Device {
  const char* name;
  const char* path;
};

// Names must be upper case, because same_letters folds only the caller's string. Different names
// may share one device.
const Device kDevices[] = {
    {"CON", "/dev/tty"},    {"NUL", "/dev/null"},   {"PRN", "/dev/lp0"},
    {"AUX", "/dev/ttyS0"},  {"LPT1", "/dev/lp0"},   {"LPT2", "/dev/lp1"},
    {"LPT3", "/dev/lp2"},   {"COM1", "/dev/ttyS0"},
};

bool same_letters(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

// The directory part of a name without trailing separators: "." for none.
std::string parent_of(const std::string& os_name) {
  // Works on a copy so trailing slashes can go first: "/a/b/" gives "/a", and "/" stays "/"
  // because the loop keeps the last character.
  std::string name = os_name;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

bool is_directory(const std::string& os_name) {
  struct stat st;
  return ::stat(os_name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Guards g_access, which any thread may resize while opening a file.
std::mutex g_access_mutex;
std::vector<uint32_t> g_access;  // by descriptor; 0xFF for "not from open_file"

constexpr uint32_t kUntracked = 0xFF;

}  // namespace

std::string os_path(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool refused_name(const std::string& os_name) {
  for (char c : os_name) {
    unsigned char u = static_cast<unsigned char>(c);
    // strchr also finds the terminator, so an embedded zero byte is refused too. The unsigned copy
    // keeps bytes from 128 up, as in UTF-8 names, out of the control range.
    if ((u >= 1 && u < 32) || std::strchr("*?<>\"|", c)) return true;
  }
  return false;
}

std::string last_component(const std::string& os_name) {
  size_t slash = os_name.find_last_of('/');
  return slash == std::string::npos ? os_name : os_name.substr(slash + 1);
}

uint32_t attributes_of(const std::string& last, unsigned mode) {
  uint32_t attributes = S_ISDIR(mode) ? kAttributeDirectory : kAttributeArchive;
  if (!S_ISDIR(mode) && !(mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attributes |= kAttributeReadOnly;
  // A leading dot means hidden, except for the directory entries "." (excluded by the size test)
  // and "..".
  if (last.size() > 1 && last[0] == '.' && last != "..") attributes |= kAttributeHidden;
  return attributes;
}

const char* device_path(const std::string& os_name, OsError* err) {
  *err = kOk;
  // Only the last component counts, without anything from its first dot and without one closing
  // colon: "dir/nul.txt" becomes "nul" and yields /dev/null, and "LPT1:" yields /dev/lp0.
  std::string name = last_component(os_name);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  if (!name.empty() && name.back() == ':') name.pop_back();
  for (const Device& d : kDevices) {
    if (!same_letters(name, d.name)) continue;
    // A device name inside a missing directory still returns its path, but with `*err` set, so
    // callers must test `*err` before using the result.
    if (os_name.find('/') != std::string::npos && !is_directory(parent_of(os_name)))
      *err = kErrorPathNotFound;
    return d.path;
  }
  return nullptr;
}

OsError path_error(int err, const std::string& os_name) {
  // ENOENT covers both a missing file and a missing directory; looking at the parent separates
  // them.
  if (err == ENOENT) return is_directory(parent_of(os_name)) ? kErrorFileNotFound
                                                             : kErrorPathNotFound;
  return error_from_errno(err);
}

void remember_access(int fd, uint32_t access) {
  if (fd < 0) return;
  std::lock_guard<std::mutex> lock(g_access_mutex);
  // Grows with 64 slots to spare: descriptor 3 on an empty table makes 67 entries, the new ones
  // untracked.
  if (static_cast<size_t>(fd) >= g_access.size()) g_access.resize(fd + 64, kUntracked);
  g_access[fd] = access;
}

// Must run before the descriptor is closed. The system reuses numbers at once, and a late call
// could wipe the entry of a file just opened by another thread.
void forget_access(int fd) {
  std::lock_guard<std::mutex> lock(g_access_mutex);
  if (fd >= 0 && static_cast<size_t>(fd) < g_access.size()) g_access[fd] = kUntracked;
}

uint32_t handle_access(int fd) {
  std::lock_guard<std::mutex> lock(g_access_mutex);
  // An unrecorded descriptor counts as read-write, leaving any refusal to the system call itself.
  if (fd < 0 || static_cast<size_t>(fd) >= g_access.size() || g_access[fd] == kUntracked)
    return kAccessRead | kAccessWrite;
  return g_access[fd];
}

// Returns 0 or an errno value, not an OsError. A length of 0 reaches to the end of the file
// however far it grows.
int ofd_lock(int fd, short type, uint64_t offset, uint64_t length, bool wait) {
  // Open-file-description locks require l_pid to be 0, which the memset provides.
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int ofd_held(int fd, uint64_t offset, bool* held) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;  // conflicts with every lock another description holds
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = 1;
  // F_OFD_GETLK only asks and takes nothing. It overwrites `fl` with a conflicting lock, or sets
  // l_type to F_UNLCK when there is none; locks of this same description do not count.
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return errno;
  *held = fl.l_type != F_UNLCK;
  return 0;
}

// Waits until the current holder lets go. Opening a file takes this same lock around its share
// check, so holding it keeps new opens from claiming marks.
int lock_guard(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

void unlock_guard(int fd) { ::flock(fd, LOCK_UN); }

bool still_named(int fd, const std::string& os_name) {
  struct stat open_file, named;
  // Inode numbers are unique only within one device, so both must agree. A name that no longer
  // exists counts as changed.
  return ::fstat(fd, &open_file) == 0 && ::stat(os_name.c_str(), &named) == 0 &&
         open_file.st_ino == named.st_ino && open_file.st_dev == named.st_dev;
}

// On kOk the caller performs its operation and then passes `*guard_fd` to close_guard; it may be
// -1, meaning no guard is held.
OsError take_not_in_use(const std::string& os_name, int* guard_fd) {
  *guard_fd = -1;
  int fd = -1;
  for (int attempt = 0;; ++attempt) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    fd = ::open(os_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return kOk;  // nobody can tell; the operation itself decides
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || lock_guard(fd) != 0) {
      ::close(fd);
      return kOk;
    }
    // The guard protects the file that is open; the name must still be it.
    if (still_named(fd, os_name)) break;
    unlock_guard(fd);
    ::close(fd);
    // Attempts count from 0, so the name is tried kNameRetries + 1 times before giving up.
    if (attempt == kNameRetries) return kErrorSharingViolation;
  }
  // Relies on the marks being consecutive offsets, with kMarkOpenRead first and kMarkDenyWrite
  // last.
  for (uint64_t mark = kMarkOpenRead; mark <= kMarkDenyWrite; ++mark) {
    bool held = false;
    if (ofd_held(fd, mark, &held) == 0 && held) {
      unlock_guard(fd);
      ::close(fd);
      return kErrorSharingViolation;
    }
  }
  *guard_fd = fd;
  return kOk;
}

void close_guard(int guard_fd) {
  // Accepts the -1 that take_not_in_use leaves when it holds no guard.
  if (guard_fd < 0) return;
  unlock_guard(guard_fd);
  ::close(guard_fd);
}

DateTime local_date_time(time_t t) {
  struct tm tm;
  DateTime d;
  if (!::localtime_r(&t, &tm)) return d;
  // struct tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  return d;
}

bool time_from_local(const DateTime& when, time_t* t) {
  // mktime would carry excess values over instead of refusing them, turning hour 24 into hour 0 of
  // the next day, so ranges are tested first.
  if (when.month < 1 || when.month > 12 || when.day < 1 || when.day > 31 || when.hour < 0 ||
      when.hour > 23 || when.minute < 0 || when.minute > 59 || when.second < 0 ||
      when.second > 59)
    return false;
  struct tm tm;
  std::memset(&tm, 0, sizeof tm);
  tm.tm_year = when.year - 1900;
  tm.tm_mon = when.month - 1;
  tm.tm_mday = when.day;
  tm.tm_hour = when.hour;
  tm.tm_min = when.minute;
  tm.tm_sec = when.second;
  // A negative value lets mktime work out whether daylight saving time applies at that date.
  tm.tm_isdst = -1;
  time_t r = ::mktime(&tm);
  if (r == static_cast<time_t>(-1)) return false;
  *t = r;
  return true;
}

}  // namespace posix_files
}  // namespace platform
