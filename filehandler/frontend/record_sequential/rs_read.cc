// Reading record-sequential files: READ NEXT (forwards, or backwards for
// input reversed), READ DIRECT, the physical steps and GET POSITION, with
// record-number locks, retry and skip-on-lock.
#include "filehandler/frontend/builtin_files/record_locking.h"
#include "filehandler/frontend/record_sequential/rs_file.h"
#include "platform/file.h"
#include "runtime/tunable_settings.h"

namespace qx::fh::rs {

using namespace builtin;

namespace {

// Next and direct reads set the current record number. The steps move only the record address and
// leave that number alone, unless they reach the end.
enum class Kind { kNext, kDirect, kStepNext, kStepFirst, kStepPrevious, kStepLast };

Kind kind_of(uint8_t second) {
  switch (second) {
    case 143: case 201: case 214: case 215: return Kind::kDirect;
    case 144: case 202: case 212: case 213: return Kind::kStepNext;
    case 146: case 204: case 208: case 209: return Kind::kStepFirst;
    case 145: case 203: case 210: case 211: return Kind::kStepPrevious;
    case 147: case 205: case 206: case 207: return Kind::kStepLast;
    default: return Kind::kNext;
  }
}

bool not_present(const Fcd& fcd) { return (fcd.file_options & kFileNotPresent) != 0; }

Outcome at_end(OpenState& st) {
  // This value has the top bit set, which later reads test for: a READ NEXT after the end gives
  // "no valid next" rather than at end again.
  st.current_record = kAllBits;
  return state(kStateAtEnd);
}

// Chooses between locking the record, testing for a lock, and neither. Only files open I-O take
// locks; in other modes the lock request is removed, so a file with record locks in use is merely
// tested.
LockStep read_lock_step(const RsFile& file, const Fcd& fcd, uint8_t option) {
  uint8_t flags = file.st.lock_flags;
  if (!locks_records(flags) || !file.os.disk) return LockStep::kNone;
  if (fcd.access_options & kAccessNoLockTest) return LockStep::kNone;
  uint8_t request = flags & option;
  if (file.mode != kOpenIo) request &= static_cast<uint8_t>(~kFlagRecordLocks);
  return (request & kFlagRecordLocks) ? LockStep::kLock : LockStep::kTest;
}

uint64_t file_size_of(const RsFile& file) {
  uint64_t size = 0;
  if (file.os.disk) platform::file_size(file.os.handle, &size);
  return size;
}

// Makes one attempt at a read: choose the record, drop old locks, transfer the data, take or test
// the lock, then store the new position. The record number and address change only after the lock
// step succeeds or a locked record is skipped, so a retry can aim at the same record.
Outcome read_once(Kind kind, uint8_t option, RsFile& file, Fcd* fcd) {
  uint32_t current = file.st.current_record;
  uint64_t length = file.length;
  // An address of all ones counts as not set, and the offset then comes from the record number.
  bool by_address = (fcd->access_options & kAccessRecordAddressInput) && record_address(*fcd) != kAllBits;
  bool positioned = file.os.disk && !file.multi_unit;
  uint32_t n = 0;  // the record to read
  uint64_t offset = 0;
  switch (kind) {
    case Kind::kNext:
      if (current & 0x80000000u) return state(kStateNoValidNext);
      if (not_present(*fcd)) return at_end(file.st);
      if (file.mode == kModeReversed) {
        if (current <= 1) return at_end(file.st);
        n = current - 1;
      } else {
        n = current + 1;
      }
      // With 100-byte records and current record 4, forward reading takes record 5 at offset 400
      // and reversed reading takes record 3 at offset 200. An address from the program replaces
      // the offset but not the number.
      offset = by_address ? record_address(*fcd) : (n - 1) * length;
      break;
    case Kind::kDirect:
      if (not_present(*fcd)) return at_end(file.st);
      if (current & 0x80000000u) return state(kStateNoValidNext);
      offset = record_address(*fcd);
      // Address 400 with 100-byte records is record 5, so a following READ NEXT continues with
      // record 6.
      n = static_cast<uint32_t>(offset / length + 1);
      break;
    default: {
      uint32_t start;
      // After an earlier step the record address marks the place, because steps do not update the
      // current record; otherwise that number is the start.
      if (fcd->last_action > 128) {
        start = static_cast<uint32_t>(record_address(*fcd) / length + 1);
      } else {
        if (current & 0x80000000u) return state(kStateNoValidNext);
        start = current;
      }
      if (kind == Kind::kStepFirst) start = 0;
      // One past the last whole record: 350 bytes of 100-byte records give 4, and the step back
      // below reads record 3, leaving out the partial tail.
      if (kind == Kind::kStepLast) start = static_cast<uint32_t>(file_size_of(file) / length + 1);
      if (not_present(*fcd)) return at_end(file.st);
      bool forward = kind == Kind::kStepNext || kind == Kind::kStepFirst;
      fcd->last_action = forward ? 129 : kActionStepBackward;
      if (forward) {
        n = start + 1;
        offset = (n - 1) * length;
      } else {
        if (start <= 1) return at_end(file.st);
        n = start - 1;
        offset = by_address ? record_address(*fcd) : (n - 1) * length;
      }
      break;
    }
  }

  uint8_t flags = file.st.lock_flags;
  bool locking = locks_records(flags) && file.os.disk;
  // The semaphore covers the release of old locks, the read and the lock step, so they act as one
  // unit towards others that use it.
  SemaphoreHold semaphore(file.os.slot, locking);
  if (failed(semaphore.outcome())) return semaphore.outcome();
  // Unless locks are to be kept, the previous ones go now, even if this read then fails.
  if (locking && !(flags & kFlagKeepLocks)) release_record_locks(file.os.slot);

  if (file.multi_unit) {
    bool end = false;
    Outcome o = volume_data(file, fcd, &end);
    if (failed(o)) return o;
    if (end) return at_end(file.st);
    // For volumes the offset worked out above is replaced by the position in the current volume,
    // which volume_data may just have changed.
    offset = file.volumes.position;
  }
  size_t got = 0;
  platform::OsError e = file.io.read(positioned || file.multi_unit ? offset : 0, fcd->record_area,
                                     file.length, &got);
  if (e != platform::kOk) return os_failure(e);
  // No bytes at all mean the end of the file; a partial record is an error and leaves the position
  // where it was.
  if (got == 0) return at_end(file.st);
  if (got < file.length) return state(kStateShortRecord);

  // The lock is tried after the transfer, so the record area already holds the record when a
  // conflict is reported.
  Outcome lock = lock_step(file.os.slot, read_lock_step(file, *fcd, option), offset, file.length);
  semaphore.release();
  if (lock.state == kStateRecordLocked) {
    // Skipping moves the position onto the locked record, so the next read goes past it. A direct
    // read names its own address and has nothing to move.
    bool skip = (fcd->file_options & kFileSkipOnLock) && rt::skip_on_lock();
    if (skip && kind == Kind::kNext) file.st.current_record = n;
    if (skip && kind != Kind::kNext && kind != Kind::kDirect) set_record_address(*fcd, offset);
    return lock;
  }
  if (failed(lock)) return lock;

  if (file.multi_unit) file.volumes.position += file.length;
  set_record_address(*fcd, offset);
  if (kind == Kind::kNext || kind == Kind::kDirect) {
    file.st.current_record = n;
    fcd->last_action = kActionSequentialRead;
  }
  file.after_read = true;
  return ok();
}

}  // namespace

Outcome rs_read(uint8_t second, Fcd* fcd) {
  RsFile* file = find_file(fcd);
  if (!file || !file->reads()) return state(kStateNotOpenForInput);
  // Cleared before the attempt, so a failed read leaves no record for REWRITE.
  file->after_read = false;
  Kind kind = kind_of(second);
  uint8_t option = lock_option(second);
  return builtin::read_retrying_locks(*fcd, [&] { return read_once(kind, option, *file, fcd); });
}

Outcome rs_get_position(Fcd* fcd) {
  RsFile* file = find_file(fcd);
  if (!file) return state(kStateNotOpen);
  uint32_t current = file->st.current_record;
  if (current & 0x80000000u) return state(kStateNoValidNext);
  // Current record 5 with 80-byte records gives address 320. Before the first record there is no
  // address, so all ones are stored.
  set_record_address(*fcd, current == 0 ? kAllBits
                                        : static_cast<uint64_t>(current - 1) * file->length);
  return ok();
}

}  // namespace qx::fh::rs
