/*
 * Finds the process's standard streams and moves bytes through handles, with take_transfer_fault
 * able to shorten a transfer and supply its error. write_all loops until everything is out, while
 * read_some makes at most one read, so its callers must accept short counts.
 */
#include <windows.h>

#include "platform/fault.h"
#include "platform/handle.h"

namespace platform {

Handle std_handle(StdStream which) {
  // Indexed by the value of StdStream, so the order must match that enum.
  static const DWORD kIds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE h = ::GetStdHandle(kIds[static_cast<int>(which)]);
  // GetStdHandle gives null when the process has no such stream.
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return kNoHandle;
  return reinterpret_cast<Handle>(h);
}

OsError write_all(Handle h, const void* data, size_t size, size_t* written) {
  OsError fault_error = kOk;
  const bool faulted = take_transfer_fault(FaultPoint::kStreamWrite, &size, &fault_error);
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  OsError err = kOk;
  while (done < size) {
    DWORD chunk = size - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size - done);
    DWORD n = 0;
    if (!::WriteFile(reinterpret_cast<HANDLE>(h), p + done, chunk, &n, nullptr)) {
      err = ::GetLastError();
      break;
    }
    if (n == 0) {
      err = kErrorDiskFull;
      break;
    }
    done += n;
  }
  if (written) *written = done;
  // A real write error wins over the fault's.
  return err == kOk && faulted ? fault_error : err;
}

OsError read_some(Handle h, void* data, size_t size, size_t* got) {
  OsError fault_error = kOk;
  if (take_transfer_fault(FaultPoint::kStreamRead, &size, &fault_error)) {
    DWORD moved = 0;
    if (size > 0 &&
        !::ReadFile(reinterpret_cast<HANDLE>(h), data, static_cast<DWORD>(size), &moved, nullptr))
      moved = 0;
    *got = moved;
    return fault_error;
  }
  DWORD n = 0;
  DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  if (!::ReadFile(reinterpret_cast<HANDLE>(h), data, chunk, &n, nullptr)) {
    DWORD err = ::GetLastError();
    *got = 0;
    // A pipe whose writer has closed is the end of input: kOk with got 0.
    return err == ERROR_BROKEN_PIPE ? kOk : err;
  }
  *got = n;
  return kOk;
}

bool is_terminal(Handle h) {
  DWORD mode;
  return ::GetConsoleMode(reinterpret_cast<HANDLE>(h), &mode) != 0;
}

}  // namespace platform
