// Changing relative files (WRITE, REWRITE, DELETE) and positioning them
// (START, GET POSITION), with UNLOCK and RELEASE RECORD.
#include <vector>

#include "filehandler/frontend/builtin_files/record_locking.h"
#include "filehandler/frontend/relative/rel_file.h"
#include "platform/file.h"
#include "runtime/big_endian.h"

namespace qx::fh::rel {

using namespace builtin;

namespace {

uint32_t limit_of(const Fcd& fcd) { return load_be32(fcd.largest_relative); }

// Publishes the offset of the slot just changed as the record address. With
// kAccessNumberFromAddress the current record is worked out again from that offset, counting from
// 1: with 81-byte slots, offset 162 gives 162 / 81 + 1 = 3.
void after_change(RelFile& file, Fcd* fcd, uint64_t offset) {
  set_record_address(*fcd, offset);
  if (fcd->access_options & kAccessNumberFromAddress)
    file.st.current_record = static_cast<uint32_t>(offset / file.slot_size + 1);
}

// The slots between the old end and slot k read as empty: the system
// supplies zeros where the file grows, so only a partial last slot needs
// its marker cleared.
Outcome clear_gap(RelFile& file, uint32_t old_count) {
  if (file.fresh) return ok();  // a new file has no partial slot
  uint64_t size = 0;
  if (size_of(file, &size) != platform::kOk) return ok();
  uint64_t whole = static_cast<uint64_t>(old_count) * file.slot_size;
  // Anything past the last whole slot is the start of an unfinished one. With 81-byte slots and an
  // old count of 3, whole is 243, so a size of 250 means 7 stray bytes, and the marker of slot 4
  // is cleared.
  if (size <= whole) return ok();
  std::vector<uint8_t> zeros(file.marker_length, 0);
  size_t written = 0;
  platform::OsError e =
      write_bytes(file, whole + file.record_length, zeros.data(), zeros.size(), &written);
  return e == platform::kOk ? ok() : os_failure(e);
}

// Writes the slot named by the relative key. With record locking on, the semaphore is held until
// return, so the presence check, the lock step and the write happen under one hold. Unless
// kFlagKeepLocks is set, earlier record locks go before the key is checked, so a refused write has
// released them too.
Outcome write_random(RelFile& file, Fcd* fcd) {
  uint8_t flags = file.st.lock_flags;
  SemaphoreHold semaphore(file.os.slot, locks_records(flags));
  if (failed(semaphore.outcome())) return semaphore.outcome();
  if (locks_records(flags) && !(flags & kFlagKeepLocks)) release_record_locks(file.os.slot);
  uint32_t k = load_be32(fcd->relative_key);
  if (k == 0) return state(kStateNotFound);
  uint32_t limit = limit_of(*fcd);
  if (limit != 0 && k > limit) return state(kStateKeyTooLarge);
  if (k > kLargestKey) return state(kStateBeyondLimit);
  Outcome failure;
  SlotStatus st = slot_status(file, k, &failure);
  if (st == SlotStatus::kPresent) return state(kStateDuplicateKey);
  if (st == SlotStatus::kError) return failure.state == kStateOk ? state(kStateError) : failure;
  uint64_t offset = file.offset_of(k);
  if (locks_records(flags)) {
    Outcome lock = lock_step(file.os.slot,
                             (flags & kFlagLockWritten) ? LockStep::kLock : LockStep::kTest,
                             offset, static_cast<uint32_t>(file.slot_size));
    if (failed(lock)) return lock;
  }
  if (st == SlotStatus::kBeyondEnd) {
    // This has to come before the record is written: it measures the file size, which would
    // otherwise already include the new slot.
    Outcome o = clear_gap(file, file.st.known_slots);
    if (failed(o)) return o;
  }
  Outcome o = write_record_slot(file, fcd, offset);
  if (failed(o)) return o;
  file.mark_written(k);
  if (k > file.st.known_slots) file.st.known_slots = k;
  after_change(file, fcd, offset);
  return ok();
}

}  // namespace

Outcome rel_write(Fcd* fcd) {
  RelFile* file = find_file(fcd);
  if (!file || (file->mode != kOpenOutput && file->mode != kOpenIo && file->mode != kOpenExtend))
    return state(kStateNotOpenForOutput);
  Outcome o;
  if (access_kind(*fcd) == kSequentialAccess) {
    if (file->mode == kOpenIo) return state(kStateNotOpenForOutput);
    // Sequential output goes to the slot after current_record, without a presence check or record
    // lock. The number goes back into the relative key only once the slot is written, so a failed
    // WRITE leaves both key and position as they were.
    uint32_t r = file->st.current_record + 1;
    uint32_t limit = limit_of(*fcd);
    if ((limit != 0 && r > limit) || r > kLargestKey) return state(kStateBeyondLimit);
    uint64_t offset = file->offset_of(r);
    o = write_record_slot(*file, fcd, offset);
    if (failed(o)) return o;
    file->mark_written(r);
    store_be32(fcd->relative_key, r);
    file->st.current_record = r;
    if (r > file->st.known_slots) file->st.known_slots = r;
    after_change(*file, fcd, offset);
  } else {
    o = write_random(*file, fcd);
    if (failed(o)) return o;
  }
  fcd->last_action = kActionWrite;
  return o;
}

Outcome rel_rewrite_or_delete(bool rewrite, Fcd* fcd) {
  RelFile* file = find_file(fcd);
  if (!file || file->mode != kOpenIo) return state(kStateNotOpenForIo);
  uint32_t k;
  if (access_kind(*fcd) == kSequentialAccess) {
    // Sequential REWRITE and DELETE act on the record just read. Both replace last_action when
    // they finish, so a second one needs another READ first.
    if (fcd->last_action != kActionSequentialRead) return state(kStateNoCurrentRecord);
    k = file->st.current_record;
  } else {
    k = load_be32(fcd->relative_key);
  }
  if (k == 0 || k > kLargestKey) return state(kStateNotFound);
  uint8_t flags = file->st.lock_flags;
  SemaphoreHold semaphore(file->os.slot, locks_records(flags));
  if (failed(semaphore.outcome())) return semaphore.outcome();
  uint64_t offset = file->offset_of(k);
  Outcome failure;
  SlotStatus st = slot_status(*file, k, &failure);
  Outcome result;
  if (st == SlotStatus::kError) {
    result = failure;
  } else if (st != SlotStatus::kPresent) {
    // A missing record or a failed slot check still runs on to after_change and sets last_action,
    // while a failed lock or write returns before them.
    result = state(kStateNotFound);
  } else {
    if (locks_records(flags)) {
      if (!(flags & kFlagKeepLocks)) release_record_locks(file->os.slot);
      LockStep step = rewrite && (flags & kFlagLockWritten) ? LockStep::kLock : LockStep::kTest;
      Outcome lock = lock_step(file->os.slot, step, offset, static_cast<uint32_t>(file->slot_size));
      if (failed(lock)) return lock;
    }
    uint64_t at = offset;
    // kAllBits stands for no address, the value rel_get_position gives when there is no current
    // record. A given address moves only the data of a REWRITE; the presence check and the lock
    // stay with slot k.
    if (rewrite && (fcd->access_options & kAccessRecordAddressInput) && record_address(*fcd) != kAllBits)
      at = record_address(*fcd);
    if (rewrite) {
      result = write_record_slot(*file, fcd, at);
    } else {
      result = write_empty_slot(*file, at);
      unlock_record(file->os.slot, offset, static_cast<uint32_t>(file->slot_size));
    }
    if (failed(result)) return result;
  }
  after_change(*file, fcd, offset);
  fcd->last_action = rewrite ? kActionRewrite : kActionDelete;
  return result;
}

Outcome rel_start(uint8_t second, Fcd* fcd) {
  RelFile* file = find_file(fcd);
  if (!file || (file->mode != kOpenInput && file->mode != kOpenIo))
    return state(kStateNotOpenForInput);
  if (file->mode == kOpenInput && (fcd->file_options & kFileNotPresent))
    return state(kStateNotFound);
  if (access_kind(*fcd) == kRandomAccess) return state(kStateNotOpenForInput);
  // Set before the search, so even a START that finds nothing ends the right to a sequential
  // REWRITE or DELETE.
  fcd->last_action = kActionStart;
  enum { kEqual, kGreater, kNotLess, kLess, kNotGreater } how =
      second == 234 ? kGreater : second == 235 ? kNotLess : second == 254 ? kLess
      : second == 255 ? kNotGreater : kEqual;
  uint32_t n = load_be32(fcd->relative_key);
  Outcome failure;
  auto status_of = [&](uint32_t k) {
    return k > kLargestKey ? SlotStatus::kBeyondEnd : slot_status(*file, k, &failure);
  };
  // The slot count is refreshed only for a key past the known slots. Past the real end the upward
  // and equal searches fail, while the downward ones are pulled back: with 10 slots and key 50,
  // not greater starts at 10 and less at 11, so both look at slot 10 first.
  if (n > file->st.known_slots && n > refresh_slot_count(*file)) {
    if (how == kEqual || how == kGreater || how == kNotLess) return state(kStateNotFound);
    n = how == kNotGreater ? file->st.known_slots : file->st.known_slots + 1;
  }
  uint32_t found = 0;
  SlotStatus st;
  switch (how) {
    case kEqual:
      if (n == 0) return state(kStateNotFound);
      st = status_of(n);
      if (st == SlotStatus::kPresent) found = n;
      break;
    case kNotLess:
      if (n != 0) {
        st = status_of(n);
        if (st == SlotStatus::kPresent) {
          found = n;
          break;
        }
        if (st == SlotStatus::kError) return failure;
        if (st == SlotStatus::kBeyondEnd) return state(kStateNotFound);
      }
      [[fallthrough]];
    case kGreater:
      // Empty slots are stepped over until a record, an error or the end of the file stops the
      // search. A not-less START with key 0 arrives here too and begins at slot 1.
      for (uint32_t k = n + 1;; ++k) {
        st = status_of(k);
        if (st == SlotStatus::kPresent) found = k;
        if (st != SlotStatus::kEmpty) break;
      }
      break;
    case kNotGreater:
      if (n == 0) return state(kStateNotFound);
      st = status_of(n);
      if (st == SlotStatus::kPresent) {
        found = n;
        break;
      }
      if (st == SlotStatus::kError) return failure;
      if (st == SlotStatus::kBeyondEnd) return state(kStateNotFound);
      [[fallthrough]];
    case kLess:
      if (n == 0) return state(kStateNotFound);
      // With n at 1 the loop below has no slot to look at, and st still needs a value for the test
      // after the switch.
      st = SlotStatus::kEmpty;
      for (uint32_t k = n - 1; k > 0; --k) {
        st = status_of(k);
        if (st == SlotStatus::kPresent) found = k;
        if (st != SlotStatus::kEmpty) break;
      }
      break;
  }
  if (st == SlotStatus::kError) return failure;
  if (found == 0) return state(kStateNotFound);
  // The position is left one before the record found, so current_record + 1 names it. Finding slot
  // 1 leaves 0, which rel_get_position reports as kAllBits.
  file->st.current_record = found - 1;
  return ok();
}

Outcome rel_get_position(Fcd* fcd) {
  RelFile* file = find_file(fcd);
  if (!file) return state(kStateNotOpen);
  uint32_t current = file->st.current_record;
  if (current & 0x80000000u) return state(kStateNoValidNext);
  set_record_address(*fcd, current == 0 ? kAllBits : file->offset_of(current));
  return ok();
}

Outcome rel_unlock(uint8_t second, Fcd* fcd) {
  RelFile* file = find_file(fcd);
  if (!file || file->os.not_present) return ok();
  if (!locks_records(file->st.lock_flags)) return ok();
  // Second byte 14 drops the file's record locks together; other values unlock one slot, by the
  // caller's address or else the current record.
  if (second == 14) {
    release_record_locks(file->os.slot);
    return ok();
  }
  uint64_t offset = (fcd->access_options & kAccessRecordAddressInput)
                        ? record_address(*fcd)
                        : file->offset_of(file->st.current_record);
  unlock_record(file->os.slot, offset, static_cast<uint32_t>(file->slot_size));
  return ok();
}

}  // namespace qx::fh::rel
