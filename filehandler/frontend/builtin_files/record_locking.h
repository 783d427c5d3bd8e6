// Record locks by record number and the file semaphore for the built-in
// handlers, on the file's OsHandleTable slot.
#pragma once

#include <cstdint>

#include "filehandler/frontend/builtin_files/builtin_fcd.h"

namespace qx::fh::builtin {

// Holds the file semaphore for the length of one operation (nothing when
// `take` is false or the file is not a disk file).
class SemaphoreHold {
 public:
  SemaphoreHold(int32_t slot, bool take);
  ~SemaphoreHold() { release(); }
  SemaphoreHold(const SemaphoreHold&) = delete;
  SemaphoreHold& operator=(const SemaphoreHold&) = delete;

  // The failure of taking it, or ok.
  Outcome outcome() const { return outcome_; }
  void release();

 private:
  int32_t slot_;
  bool held_ = false;
  Outcome outcome_;
};

// Releases every record lock the slot holds (it stays open).
void release_record_locks(int32_t slot);

enum class LockStep { kNone, kLock, kTest };

// The lock step of a read, write or rewrite: the record at `offset` of
// `length` bytes is locked or only tested. State 27 (9/068) when another
// handle or process holds it.
Outcome lock_step(int32_t slot, LockStep step, uint64_t offset, uint32_t length);

// Releases the lock of the record at `offset`, if this process holds it.
void unlock_record(int32_t slot, uint64_t offset, uint32_t length);

// Whether the lock flags ask for record locks (bits 1 and 2).
inline bool locks_records(uint8_t flags) { return (flags & kFlagRecordLocks) != 0; }

// The lock option of a read's operation code: 0 for the forms without
// lock, 2 for those that follow the file's lock mode, 6 for those with.
uint8_t lock_option(uint8_t second);

// Sleeps between two tries of an operation that met a locked record.
void retry_pause();

}  // namespace qx::fh::builtin
