/*
 * Maps the standard streams to handles and moves bytes through them. A handle is the descriptor
 * number itself, so conversions are plain casts. Writing loops until the whole buffer is out,
 * while reading returns after one successful read, which may be short and gives zero bytes at end
 * of file. Both retry after a signal and ask for an injected fault first.
 */
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fault.h"
#include "platform/handle.h"
#include "platform/posix/posix_error.h"

namespace platform {

Handle std_handle(StdStream which) {
  int fd = static_cast<int>(which);
  return ::fcntl(fd, F_GETFD) != -1 ? static_cast<Handle>(fd) : kNoHandle;
}

OsError write_all(Handle h, const void* data, size_t size, size_t* written) {
  OsError fault_error = kOk;
  // The fault gets `size` by pointer and can shorten the transfer.
  const bool faulted = take_transfer_fault(FaultPoint::kStreamWrite, &size, &fault_error);
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  OsError err = kOk;
  while (done < size) {
    ssize_t n = ::write(static_cast<int>(h), p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = error_from_errno(errno);
      break;
    }
    if (n == 0) {  // the device took nothing: treat as full
      err = kErrorDiskFull;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (written) *written = done;
  // A real error outranks the injected one, which is reported only after the shortened write
  // succeeded.
  return err == kOk && faulted ? fault_error : err;
}

OsError read_some(Handle h, void* data, size_t size, size_t* got) {
  OsError fault_error = kOk;
  if (take_transfer_fault(FaultPoint::kStreamRead, &size, &fault_error)) {
    *got = 0;
    if (size > 0) {
      ssize_t n = ::read(static_cast<int>(h), data, size);
      if (n > 0) *got = static_cast<size_t>(n);
    }
    return fault_error;
  }
  for (;;) {
    ssize_t n = ::read(static_cast<int>(h), data, size);
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return kOk;
    }
    if (errno != EINTR) {
      *got = 0;
      return error_from_errno(errno);
    }
  }
}

bool is_terminal(Handle h) { return ::isatty(static_cast<int>(h)) == 1; }

}  // namespace platform
