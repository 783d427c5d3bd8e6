// Writing record-sequential files: plain records of exactly L bytes,
// printer text with its positioning, multiple-unit volumes, and REWRITE of
// the record just read (which the buffer then shows too).
#include <cstring>
#include <string>

#include "filehandler/frontend/builtin_files/printer_positioning.h"
#include "filehandler/frontend/builtin_files/record_locking.h"
#include "filehandler/frontend/record_sequential/rs_file.h"
#include "runtime/big_endian.h"

namespace qx::fh::rs {

using namespace builtin;

namespace {

constexpr uint8_t kPlainWrite = 243;
constexpr uint8_t kWriteAfterLines = 226;

// Text of nothing but spaces trims to length 0; testing n > 0 first keeps the index from going
// below the start.
size_t trimmed_length(const uint8_t* text, size_t n) {
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

}  // namespace

// A non-printer file without positioning gets the raw record; everything else is built as text in
// one string and written with a single call. Both paths leave write_position just past the bytes
// written.
Outcome rs_write(uint8_t second, Fcd* fcd) {
  RsFile* file = find_file(fcd);
  if (!file) return state(kStateNotOpenForOutput);
  // A piped file opened I-O counts as writable, which rs_rewrite relies on when it turns a REWRITE
  // into a plain write.
  bool may_write = file->mode == kOpenOutput || file->mode == kOpenExtend ||
                   (file->mode == kOpenIo && file->os.piped);
  if (!may_write) return state(kStateNotOpenForOutput);
  const uint8_t* record = fcd->record_area;
  uint32_t n = load_be16(fcd->key_or_lines);
  // With this option bit the count for a non-printer file drops by one: 3 lines become 2, while 1
  // or 0 becomes a plain write and so takes the raw record path below.
  if (second == kWriteAfterLines && (fcd->error_options & 0x40) && !file->printer) {
    if (n > 1)
      --n;
    else
      second = kPlainWrite;
  }

  uint64_t position = file->write_position;
  // An address equal to kAllBits means none was given, and the write stays at write_position.
  if ((fcd->access_options & kAccessRecordAddressInput) && record_address(*fcd) != kAllBits)
    position = record_address(*fcd);
  Outcome o;
  platform::OsError e = platform::kOk;
  bool positioned = is_positioned_write(second);
  if (!file->printer && !positioned) {
    if (file->multi_unit) {
      o = volume_room(*file, fcd, file->length);
      if (failed(o)) return o;
      // Taken only after volume_room has succeeded; it replaces both write_position and an address
      // supplied by the program.
      position = file->volumes.position;
    }
    e = file->io.write(position, record, file->length);
    if (e != platform::kOk) return os_failure(e);
    if (file->multi_unit) file->volumes.position += file->length;
    file->write_position = position + file->length;
  } else {
    // Text: positioning, the record (a printer's without trailing spaces),
    // a carriage return, positioning.
    const uint8_t* text = record;
    size_t length = file->length;
    uint8_t control = 0;
    // The first record byte is the control character here: it steers the positioning and is not
    // written as text.
    if (second == 242 && length > 0) {
      control = text[0];
      ++text;
      --length;
    }
    if (file->printer) length = trimmed_length(text, length);
    std::string out;
    if (!positioned) {
      advance_lines(&out, file->st.line_number, 1);
    } else {
      position_before(&out, file->st.line_number, second, n, control);
    }
    out.append(reinterpret_cast<const char*>(text), length);
    out.push_back('\r');
    if (positioned) position_after(&out, file->st.line_number, second, n);
    if (file->multi_unit) {
      // Positioning and the carriage return need space too, so room is asked for the whole string,
      // not for the record length.
      o = volume_room(*file, fcd, static_cast<uint32_t>(out.size()));
      if (failed(o)) return o;
      position = file->volumes.position;
    }
    e = file->io.write(position, reinterpret_cast<const uint8_t*>(out.data()), out.size());
    if (e != platform::kOk) return os_failure(e);
    if (file->multi_unit) file->volumes.position += out.size();
    file->write_position = position + out.size();
  }
  // The address handed back is where this write began, not where the next one goes.
  set_record_address(*fcd, position);
  // With 80-byte records, position 160 gives 160 / 80 + 1 = record 3.
  if (fcd->access_options & kAccessNumberFromAddress)
    file->st.current_record = static_cast<uint32_t>(position / file->length + 1);
  fcd->last_action = kActionWrite;
  return ok();
}

Outcome rs_rewrite(Fcd* fcd) {
  RsFile* file = find_file(fcd);
  if (file && file->os.piped) return rs_write(kPlainWrite, fcd);
  if (!file || file->mode != kOpenIo) return state(kStateNotOpenForIo);
  // Each successful REWRITE uses up the READ before it, because after_read is cleared at the end.
  // A lock or I/O failure leaves it set, so the REWRITE can be tried again.
  if (!file->after_read) return state(kStateNoCurrentRecord);
  uint8_t flags = file->st.lock_flags;
  bool locking = locks_records(flags) && file->os.disk;
  // Record numbers start at 1: record 3 of 80 bytes begins at offset 160.
  uint64_t offset = static_cast<uint64_t>(file->st.current_record - 1) * file->length;
  if ((fcd->access_options & kAccessRecordAddressInput) && record_address(*fcd) != kAllBits)
    offset = record_address(*fcd);
  // Asked for before any lock is released or tested, so that the lock step and the write happen
  // under one hold.
  SemaphoreHold semaphore(file->os.slot, locking);
  if (failed(semaphore.outcome())) return semaphore.outcome();
  if (locking) {
    if (!(flags & kFlagKeepLocks)) release_record_locks(file->os.slot);
    // The written record is locked only if the flags ask for it; otherwise a test for a
    // conflicting lock is enough to go ahead.
    LockStep step = (flags & kFlagLockWritten) ? LockStep::kLock : LockStep::kTest;
    Outcome lock = lock_step(file->os.slot, step, offset, file->length);
    if (failed(lock)) return lock;
  }
  platform::OsError e = file->io.rewrite(offset, fcd->record_area, file->length);
  if (e != platform::kOk) return os_failure(e);
  set_record_address(*fcd, offset);
  fcd->last_action = kActionRewrite;
  file->after_read = false;
  return ok();
}

Outcome rs_unlock(uint8_t second, Fcd* fcd) {
  RsFile* file = find_file(fcd);
  // Where there can be no record locks, unlocking succeeds without doing anything.
  if (!file || file->os.not_present || !locks_records(file->st.lock_flags)) return ok();
  // Code 14 gives up every record lock of the file; other codes release one record, found by
  // address or by current record number.
  if (second == 14) {
    release_record_locks(file->os.slot);
    return ok();
  }
  uint64_t offset = (fcd->access_options & kAccessRecordAddressInput)
                        ? record_address(*fcd)
                        : static_cast<uint64_t>(file->st.current_record - 1) * file->length;
  unlock_record(file->os.slot, offset, file->length);
  return ok();
}

}  // namespace qx::fh::rs
