// Byte-range locks on open files.
//
// Locks belong to the handle that took them, as on Win32: another handle,
// in this process or in another, that tries to lock an overlapping range is
// refused; the locks go when the handle unlocks them or is closed (closing
// some other handle of the same file releases nothing), and when the process
// ends. All locks here are exclusive.
//
// The byte-offset space of a file is shared out like this (one map for both
// backends):
//
//   0 .. 0x3FFFFFFF            records and the lock_mode 0 semaphore
//   0x40000000 .. 0x7FFFFFFE   record locks placed above 1 GB by lock_mode
//   0x7FFFFFFF                 the per-file semaphore of lock_mode 1 and 2
//   0x80000000 .. kLockLimit   free (nothing in the system locks there)
//   kShareModeBase + 0..3      reserved: POSIX deny-mode marks (file.h)
//
// The four reserved bytes hold the POSIX backend's emulation of deny modes:
// a shared lock on byte 0 means "open for reading", 1 "open for writing",
// 2 "denies reading", 3 "denies writing". No range given to lock_range may
// reach them; such a request fails with kErrorInvalidParameter on both
// backends, so that code tested on one target behaves the same on the other.
//
// On Win32 locks are mandatory: a read or write through another handle that
// touches a locked byte fails with kErrorLockViolation. On POSIX they are
// advisory: only lock calls see them. Code above this layer tests the lock
// before it reads, so cooperating processes see the same results.
#pragma once

#include <cstdint>

#include "platform/error.h"
#include "platform/handle.h"

namespace platform {

constexpr uint64_t kShareModeBase = 0x7FFFFFFFFFFFFF00ull;
constexpr uint64_t kLockLimit = kShareModeBase;  // first offset no lock may cover

enum class LockWait {
  kFailImmediately,  // a conflicting lock fails at once with kErrorLockViolation
  kWait,             // wait without time limit until the range can be locked
};

// Locks `length` bytes from `offset` for handle `h`.
// - kOk: locked. A length of 0 succeeds and locks nothing (as on Win32).
// - kErrorLockViolation: another handle holds an overlapping lock (never
//   returned by kWait for that reason), or `h` itself already holds a lock
//   that overlaps the range (both modes: locks do not nest or merge).
// - kErrorInvalidParameter: the range wraps or reaches kLockLimit.
// - kErrorAccessDenied (POSIX): the descriptor may not write, which happens
//   only for a file that this process may read but not write; open_file
//   opens read-write whenever the file permits, so that locks can be taken.
// A failure leaves the locks as they were. Lock and unlock a handle from one
// thread at a time.
OsError lock_range(Handle h, uint64_t offset, uint64_t length, LockWait wait);

// Releases the lock that `h` took with exactly this offset and length
// (a length of 0 succeeds and does nothing). A range that is not such a
// lock is refused with kErrorNotLocked and nothing is released.
OsError unlock_range(Handle h, uint64_t offset, uint64_t length);

}  // namespace platform
