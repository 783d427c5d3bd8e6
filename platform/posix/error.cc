/*
 * Translates errno values into the Win32-style codes that the platform calls return. Several errno
 * values may share one code, so the mapping cannot be reversed.
 */
#include <cerrno>

#include "platform/posix/posix_error.h"

namespace platform {

OsError error_from_errno(int err) {
  switch (err) {
    case 0: return kOk;
    // errno does not say whether the file or its directory is missing; path_error makes that
    // distinction when the name is known.
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EFBIG: return kErrorDiskFull;
    case EEXIST: return kErrorFileExists;
    case EISDIR: return kErrorAccessDenied;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EINVAL: return kErrorInvalidParameter;
    case EPIPE: return kErrorBrokenPipe;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    // A lock request that does not wait fails with EAGAIN when another holder conflicts, hence the
    // lock code.
    case EAGAIN: return kErrorLockViolation;
    case EDEADLK: return kErrorLockViolation;
    case ENXIO:
    case ENODEV: return kErrorNotReady;
    case ESPIPE: return kErrorInvalidFunction;
    case ENOSYS:
    case EOPNOTSUPP: return kErrorNotSupported;
    case EXDEV: return kErrorNotSameDevice;
    case ETIMEDOUT: return kErrorWaitTimeout;
    case ETXTBSY:
    case EBUSY: return kErrorSharingViolation;
    case EIO: return kErrorIoDevice;
    // Unlisted values still become an error, so a failure never turns into kOk.
    default: return kErrorInvalidFunction;
  }
}

}  // namespace platform
