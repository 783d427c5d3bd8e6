// Files and byte-range locks on Win32: the OS has the semantics of the
// interface itself (share modes, per-handle locks), so this is a thin layer
// over CreateFile, ReadFile, WriteFile, LockFile and LockFileEx.
#include <windows.h>

#include <algorithm>

#include "platform/fault.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/held_locks.h"

namespace platform {

namespace {

// ReadFile and WriteFile take a 32-bit count, so larger sizes are clamped to 1 GiB before the
// cast. A 2.5 GiB write needs at least three calls.
constexpr DWORD kMaxChunk = 0x40000000u;

HANDLE os(Handle h) { return reinterpret_cast<HANDLE>(h); }

DWORD creation(Disposition d) {
  switch (d) {
    case Disposition::kOpenExisting: return OPEN_EXISTING;
    case Disposition::kCreateNew: return CREATE_NEW;
    case Disposition::kOpenAlways: return OPEN_ALWAYS;
    case Disposition::kTruncateExisting: return TRUNCATE_EXISTING;
    case Disposition::kCreateAlways: return CREATE_ALWAYS;
  }
  return OPEN_EXISTING;
}

// Callers test the result as a condition, so kOk has to be zero. A fault makes them return before
// the OS call it stands in for.
OsError check_fault(FaultPoint point) {
  Fault fault;
  return take_fault(point, &fault) ? fault.error : kOk;
}

// Cuts a transfer down to the bytes the fault allows and leaves its error for the caller to return
// afterwards. A 100-byte write with max_bytes 10 still tries to write 10 bytes, then reports the
// error. Without a fault, size is unchanged.
bool transfer_fault(FaultPoint point, size_t* size, OsError* fault_error) {
  Fault fault;
  if (!take_fault(point, &fault)) return false;
  *size = std::min(*size, fault.max_bytes);
  *fault_error = fault.error;
  return true;
}

// Subtracting avoids the wraparound that offset + length could hit, and the first test keeps the
// subtraction from going below zero. At offset kLockLimit - 10, length 10 passes and 11 fails.
bool valid_range(uint64_t offset, uint64_t length) {
  return offset < kLockLimit && length <= kLockLimit - offset;
}

}  // namespace

OsError open_file(const std::string& path, const OpenOptions& options, Handle* handle) {
  *handle = kNoHandle;
  if (OsError err = check_fault(FaultPoint::kOpen)) return err;
  DWORD access = 0;
  if (options.access & kAccessRead) access |= GENERIC_READ;
  if (options.access & kAccessWrite) access |= GENERIC_WRITE;
  DWORD share = 0;
  if (options.share & kShareRead) share |= FILE_SHARE_READ;
  if (options.share & kShareWrite) share |= FILE_SHARE_WRITE;
  // The read-only attribute matters when this call creates the file; the handle returned can still
  // write to it if access allows.
  DWORD flags = (options.read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) |
                FILE_FLAG_RANDOM_ACCESS | (options.write_through ? FILE_FLAG_WRITE_THROUGH : 0);
  HANDLE h = ::CreateFileA(path.c_str(), access, share, nullptr, creation(options.disposition),
                           flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
  *handle = reinterpret_cast<Handle>(h);
  return kOk;
}

OsError close_file(Handle h) {
  // The lock records go before the handle does: once it is closed the OS can reuse its value, and
  // stale records would then count against another file.
  held_locks::forget(h);
  return ::CloseHandle(os(h)) ? kOk : ::GetLastError();
}

FileType file_type(Handle h) {
  switch (::GetFileType(os(h))) {
    case FILE_TYPE_DISK: return FileType::kDisk;
    case FILE_TYPE_CHAR: return FileType::kCharacter;
    case FILE_TYPE_PIPE: return FileType::kPipe;
    default: return FileType::kUnknown;
  }
}

OsError seek_file(Handle h, uint64_t offset) {
  // Larger offsets would turn negative in the signed QuadPart.
  if (offset > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(os(h), to, nullptr, FILE_BEGIN) ? kOk : ::GetLastError();
}

// Makes at most one ReadFile call, so got may be less than size even on success. The end of a disk
// file shows as kOk with got 0.
OsError read_file(Handle h, void* data, size_t size, size_t* got) {
  *got = 0;
  OsError fault_error = kOk;
  const bool faulted = transfer_fault(FaultPoint::kRead, &size, &fault_error);
  if (!faulted || size > 0) {
    DWORD n = 0;
    if (!::ReadFile(os(h), data, static_cast<DWORD>(std::min<size_t>(size, kMaxChunk)), &n,
                    nullptr)) {
      DWORD err = ::GetLastError();
      if (err != ERROR_BROKEN_PIPE) return err;  // a pipe whose writer closed: the end
    }
    *got = n;
  }
  return faulted ? fault_error : kOk;
}

// Loops until all bytes are written. On an error, written keeps the count already out, so the file
// may hold part of the data.
OsError write_file(Handle h, const void* data, size_t size, size_t* written) {
  *written = 0;
  OsError fault_error = kOk;
  const bool faulted = transfer_fault(FaultPoint::kWrite, &size, &fault_error);
  const char* p = static_cast<const char*>(data);
  while (*written < size) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - *written, kMaxChunk));
    if (!::WriteFile(os(h), p + *written, chunk, &n, nullptr)) return ::GetLastError();
    // Success with nothing written would loop forever, so it counts as a full disk.
    if (n == 0) return kErrorDiskFull;
    *written += n;
  }
  return faulted ? fault_error : kOk;
}

// Moves the file pointer and then reads from it: two steps, so threads sharing a handle must take
// turns. pread_file passes the offset in the read itself.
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

namespace {

// Splits the offset into 32-bit halves: 0x100000002 gives Offset 2 and OffsetHigh 1. The zeroed
// rest leaves hEvent null.
OVERLAPPED at_offset(uint64_t offset) {
  OVERLAPPED o = {};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

}  // namespace

// The offset travels with the ReadFile call, so another thread cannot move the position in
// between. On the synchronous handles from open_file the file pointer still moves, so a later
// read_file does not resume from its old place.
OsError pread_file(Handle h, uint64_t offset, void* data, size_t size, size_t* got) {
  *got = 0;
  OsError fault_error = kOk;
  const bool faulted = transfer_fault(FaultPoint::kRead, &size, &fault_error);
  if (offset > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  if (!faulted || size > 0) {
    DWORD n = 0;
    OVERLAPPED o = at_offset(offset);
    if (!::ReadFile(os(h), data, static_cast<DWORD>(std::min<size_t>(size, kMaxChunk)), &n, &o)) {
      DWORD err = ::GetLastError();
      if (err != ERROR_HANDLE_EOF) return err;  // at or past the end: nothing read
    }
    *got = n;
  }
  return faulted ? fault_error : kOk;
}

OsError pwrite_file(Handle h, uint64_t offset, const void* data, size_t size, size_t* written) {
  *written = 0;
  OsError fault_error = kOk;
  const bool faulted = transfer_fault(FaultPoint::kWrite, &size, &fault_error);
  if (offset > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  const char* p = static_cast<const char*>(data);
  while (*written < size) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - *written, kMaxChunk));
    // Built anew each round, because the position must advance by what has been written so far.
    OVERLAPPED o = at_offset(offset + *written);
    if (!::WriteFile(os(h), p + *written, chunk, &n, &o)) return ::GetLastError();
    if (n == 0) return kErrorDiskFull;
    *written += n;
  }
  return faulted ? fault_error : kOk;
}

OsError file_size(Handle h, uint64_t* size) {
  if (OsError err = check_fault(FaultPoint::kSize)) return err;
  LARGE_INTEGER n;
  if (!::GetFileSizeEx(os(h), &n)) return ::GetLastError();
  *size = static_cast<uint64_t>(n.QuadPart);
  return kOk;
}

// Volume and index together identify the file, so handles opened through different paths can be
// compared.
OsError file_identity(Handle h, FileIdentity* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(os(h), &info)) return ::GetLastError();
  id->volume = info.dwVolumeSerialNumber;
  id->index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return kOk;
}

OsError set_end_of_file(Handle h, uint64_t offset) {
  if (OsError err = check_fault(FaultPoint::kSetEndOfFile)) return err;
  // SetEndOfFile cuts or extends at the file pointer, so the seek comes first; the pointer stays
  // at offset afterwards.
  if (OsError err = seek_file(h, offset)) return err;
  return ::SetEndOfFile(os(h)) ? kOk : ::GetLastError();
}

OsError flush_file(Handle h) {
  if (OsError err = check_fault(FaultPoint::kFlush)) return err;
  return ::FlushFileBuffers(os(h)) ? kOk : ::GetLastError();
}

OsError lock_range(Handle h, uint64_t offset, uint64_t length, LockWait wait) {
  if (OsError err = check_fault(FaultPoint::kLock)) return err;
  if (!valid_range(offset, length)) return kErrorInvalidParameter;
  if (length == 0) return kOk;
  // The OS would refuse at once without waiting, or wait on itself forever.
  if (held_locks::overlaps_own(h, offset, length)) return kErrorLockViolation;
  const DWORD off_lo = static_cast<DWORD>(offset), off_hi = static_cast<DWORD>(offset >> 32);
  const DWORD len_lo = static_cast<DWORD>(length), len_hi = static_cast<DWORD>(length >> 32);
  BOOL ok;
  if (wait == LockWait::kWait) {
    OVERLAPPED at = {};
    at.Offset = off_lo;
    at.OffsetHigh = off_hi;
    // Without LOCKFILE_FAIL_IMMEDIATELY this blocks until the range is free, whereas LockFile
    // below returns at once. Both ask for an exclusive lock.
    ok = ::LockFileEx(os(h), LOCKFILE_EXCLUSIVE_LOCK, 0, len_lo, len_hi, &at);
  } else {
    ok = ::LockFile(os(h), off_lo, off_hi, len_lo, len_hi);
  }
  if (!ok) return ::GetLastError();
  held_locks::add(h, offset, length);
  return kOk;
}

OsError unlock_range(Handle h, uint64_t offset, uint64_t length) {
  if (OsError err = check_fault(FaultPoint::kUnlock)) return err;
  if (!valid_range(offset, length)) return kErrorInvalidParameter;
  if (length == 0) return kOk;
  // Removing the record doubles as the check that this handle holds the range.
  if (!held_locks::remove(h, offset, length)) return kErrorNotLocked;
  if (!::UnlockFile(os(h), static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32),
                    static_cast<DWORD>(length), static_cast<DWORD>(length >> 32))) {
    DWORD err = ::GetLastError();
    // The OS refused the unlock, so the record is put back.
    held_locks::add(h, offset, length);
    return err;
  }
  return kOk;
}

}  // namespace platform
