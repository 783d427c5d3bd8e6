// Byte-range locks on POSIX: open-file-description locks (F_OFD_SETLK and
// F_OFD_SETLKW), which belong to the open file like Win32 locks belong to
// the handle. Classic F_SETLK locks are never used: they belong to the
// process and vanish when any descriptor of the file is closed.
#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>

#include "platform/fault.h"
#include "platform/held_locks.h"
#include "platform/posix/file_internal.h"
#include "platform/posix/posix_error.h"

namespace platform {

using namespace posix_files;

namespace {

bool valid_range(uint64_t offset, uint64_t length) {
  return offset < kLockLimit && length <= kLockLimit - offset;
}

OsError lock_error(int err) {
  if (err == EAGAIN || err == EACCES) return kErrorLockViolation;
  if (err == EBADF) return kErrorAccessDenied;  // the descriptor may not write
  return error_from_errno(err);
}

}  // namespace

OsError lock_range(Handle h, uint64_t offset, uint64_t length, LockWait wait) {
  Fault fault;
  if (take_fault(FaultPoint::kLock, &fault)) return fault.error;
  if (!valid_range(offset, length)) return kErrorInvalidParameter;
  if (length == 0) return kOk;
  if (held_locks::overlaps_own(h, offset, length)) return kErrorLockViolation;
  int fd = static_cast<int>(h);
  if (int err = ofd_lock(fd, F_WRLCK, offset, length, wait == LockWait::kWait))
    return lock_error(err);
  held_locks::add(h, offset, length);
  return kOk;
}

OsError unlock_range(Handle h, uint64_t offset, uint64_t length) {
  Fault fault;
  if (take_fault(FaultPoint::kUnlock, &fault)) return fault.error;
  if (!valid_range(offset, length)) return kErrorInvalidParameter;
  if (length == 0) return kOk;
  if (!held_locks::remove(h, offset, length)) return kErrorNotLocked;
  if (int err = ofd_lock(static_cast<int>(h), F_UNLCK, offset, length, false)) {
    held_locks::add(h, offset, length);
    return error_from_errno(err);
  }
  return kOk;
}

}  // namespace platform
