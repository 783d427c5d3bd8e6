// Internal to the POSIX backend: helpers shared by its file, lock,
// file-system and directory sources. Nothing here crosses the interface.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace platform {
namespace posix_files {

// Every write permission bit: a file with none of them is read-only.
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// --- Names -----------------------------------------------------------------

// The name as the OS takes it: every '\' becomes '/'.
std::string os_path(const std::string& path);

// Whether Win32 would refuse the name for a file: it holds a wildcard ('*',
// '?'), one of '<', '>', '"', '|', or a control character. Such names are
// refused here too (kErrorInvalidName), so that a program meets the same
// names on both targets.
bool refused_name(const std::string& os_name);

// The device a name stands for ("/dev/null" for "nul.txt"), or null when its
// last component is no device name. With a device, `*err` is kOk, or
// kErrorPathNotFound when the directory in front of the name is missing.
const char* device_path(const std::string& os_name, OsError* err);

// The Win32 number for a failed call on `os_name`: ENOENT becomes
// kErrorFileNotFound when the directory that holds the last component
// exists and kErrorPathNotFound when it does not; other values go through
// error_from_errno.
OsError path_error(int err, const std::string& os_name);

// The last component of a name ("" for "/").
std::string last_component(const std::string& os_name);

// The Win32 attributes of an entry with this last component and st_mode:
// directory; archive for anything else; read-only when no write permission
// bit is set; hidden for a name that begins with '.' (not "." or "..").
uint32_t attributes_of(const std::string& last, unsigned mode);

// --- Handles ---------------------------------------------------------------

// Remembers the access an open_file handle was opened with (the descriptor
// itself may allow more: it is read-write whenever the file permits, so that
// deny-mode marks and locks can be taken).
void remember_access(int fd, uint32_t access);
void forget_access(int fd);
// The access of a handle from open_file; all access for any other descriptor
// (a standard stream, say), which the OS checks itself.
uint32_t handle_access(int fd);

// --- Deny-mode marks (the reserved bytes of file_lock.h) --------------------

constexpr uint64_t kMarkOpenRead = kShareModeBase + 0;
constexpr uint64_t kMarkOpenWrite = kShareModeBase + 1;
constexpr uint64_t kMarkDenyRead = kShareModeBase + 2;
constexpr uint64_t kMarkDenyWrite = kShareModeBase + 3;

// An open-file-description lock on [offset, offset + length); `type` is
// F_RDLCK, F_WRLCK or F_UNLCK. 0 or the errno value.
int ofd_lock(int fd, short type, uint64_t offset, uint64_t length, bool wait);

// Whether another open file description holds any lock on the byte.
// 0 with `*held` set, or the errno value.
int ofd_held(int fd, uint64_t offset, bool* held);

// Takes the open guard (flock LOCK_EX) on the descriptor; 0 or errno.
int lock_guard(int fd);
void unlock_guard(int fd);

// Whether `os_name` still names the file open on `fd`. Checked under the
// guard: a delete or rename holds the guard of the file it removes, so a
// name that another process took away (or gave to another file) meanwhile
// is seen here, and the caller starts again with the name as it is now.
bool still_named(int fd, const std::string& os_name);

// How often an open, delete or rename starts again when the name changed
// under it, before it gives up with a sharing violation.
constexpr int kNameRetries = 1000;

// kErrorSharingViolation while `os_name` (a regular file) is open through
// open_file in any process, kOk when it is not or cannot be told. On kOk the
// open guard is held through `*guard_fd` (or it is -1); the caller finishes
// its operation and then calls close_guard, so that no open slips in between.
OsError take_not_in_use(const std::string& os_name, int* guard_fd);
void close_guard(int guard_fd);

// --- Times -----------------------------------------------------------------

DateTime local_date_time(time_t t);
// false when the fields do not make a time.
bool time_from_local(const DateTime& when, time_t* t);

}  // namespace posix_files
}  // namespace platform
