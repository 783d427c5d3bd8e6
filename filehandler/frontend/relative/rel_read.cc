// Reading relative files: READ NEXT, PREVIOUS, RANDOM and DIRECT, the
// physical steps, and the lock step with retry and skip-on-lock.
#include "filehandler/frontend/builtin_files/record_locking.h"
#include "filehandler/frontend/relative/rel_file.h"
#include "runtime/big_endian.h"
#include "runtime/tunable_settings.h"

namespace qx::fh::rel {

using namespace builtin;

namespace {

// The step kinds move by record address and leave the current record number alone on success; the
// others set or use that number.
enum class Kind { kNext, kPrevious, kRandom, kDirect, kStepNext, kStepFirst, kStepPrevious, kStepLast };

Kind kind_of(uint8_t second) {
  switch (second) {
    case 141: case 245: case 216: case 217: return Kind::kNext;
    case 140: case 249: case 222: case 223: return Kind::kPrevious;
    case 142: case 246: case 218: case 219: return Kind::kRandom;
    case 143: case 201: case 214: case 215: return Kind::kDirect;
    case 144: case 202: case 212: case 213: return Kind::kStepNext;
    case 146: case 204: case 208: case 209: return Kind::kStepFirst;
    case 145: case 203: case 210: case 211: return Kind::kStepPrevious;
    // Of the codes the handler sends here, 147, 205, 206 and 207 end up in this case.
    default: return Kind::kStepLast;
  }
}

bool is_step(Kind k) {
  return k == Kind::kStepNext || k == Kind::kStepFirst || k == Kind::kStepPrevious ||
         k == Kind::kStepLast;
}
bool is_sequential(Kind k) { return k == Kind::kNext || k == Kind::kPrevious || is_step(k); }

bool not_present(const Fcd& fcd) { return (fcd.file_options & kFileNotPresent) != 0; }

uint32_t limit_of(const Fcd& fcd) { return load_be32(fcd.largest_relative); }

// Reads slots from `k` on (forward) or down (backward) until one holds a
// record; `*k` is then its number.
SlotRead scan(RelFile& file, bool forward, uint32_t* k, Outcome* failure) {
  for (;;) {
    // Stops a backward scan that has gone below slot 1 and a forward one that has passed the
    // largest key.
    if (*k == 0 || *k > kLargestKey) return SlotRead::kEnd;
    SlotRead r = read_slot(file, *k, failure);
    if (r == SlotRead::kPresent || r == SlotRead::kError) return r;
    if (forward) {
      // Going forward, the end of the file or a partial slot ends the scan; only empty slots are
      // passed over.
      if (r != SlotRead::kEmpty) return r;
      ++*k;
    } else {
      --*k;  // an empty slot, or a slot past the end of the file
    }
  }
}

// Chooses between no lock step, a test for a conflicting lock, and taking the lock. Taking it
// needs I-O mode and a record-lock bit present in both the file's flags and the read's option.
LockStep read_lock_step(const RelFile& file, Fcd& fcd, uint8_t option) {
  uint8_t flags = file.st.lock_flags;
  if (!locks_records(flags)) return LockStep::kNone;
  if ((fcd.file_options & kFileSkipOnLock) && !(option & flags)) return LockStep::kNone;
  if (fcd.access_options & kAccessNoLockTest) return LockStep::kNone;
  if (file.mode == kOpenIo && (flags & option & kFlagRecordLocks)) return LockStep::kLock;
  return LockStep::kTest;
}

// Leaves no valid position: another READ NEXT is then refused by its high-bit test, while READ
// PREVIOUS starts over from the last slot.
Outcome at_end(OpenState& st) {
  st.current_record = kAllBits;
  return state(kStateAtEnd);
}

// Makes one attempt in this order: choose the starting slot, take the semaphore, read, deliver the
// record, do the lock step, then move the position. The position comes last because it depends on
// whether the record was locked.
Outcome read_once(Kind kind, uint8_t option, RelFile& file, Fcd* fcd) {
  uint32_t current = file.st.current_record;
  uint8_t flags = file.st.lock_flags;
  bool by_address = (fcd->access_options & kAccessRecordAddressInput) && record_address(*fcd) != kAllBits;

  // Where the search starts, and the checks before any I/O.
  uint32_t k = 0;
  bool forward = true;
  uint64_t direct_offset = 0;
  switch (kind) {
    case Kind::kNext:
      // Comes before the missing-file test, so a missing optional file reports the end once and an
      // invalid next record after that.
      if (current & 0x80000000u) return state(kStateNoValidNext);
      if (not_present(*fcd)) return at_end(file.st);
      fcd->last_action = kActionSequentialRead;
      k = current + 1;
      break;
    case Kind::kPrevious:
      if (not_present(*fcd)) return at_end(file.st);
      forward = false;
      // After START the current number is one below the slot to read, so both directions read the
      // same slot first: 4 leads to slot 5. last_action must be tested before it is overwritten
      // below.
      if (fcd->last_action == kActionStart)
        k = current + 1;
      else if (current == 0 || (current & 0x80000000u))
        k = refresh_slot_count(file);
      else
        k = current - 1;
      fcd->last_action = kActionSequentialRead;
      break;
    case Kind::kRandom:
      if (not_present(*fcd)) {
        file.st.current_record = kAllBits;
        return state(kStateNotFound);
      }
      fcd->last_action = kActionRandomRead;
      k = load_be32(fcd->relative_key);
      if (k == 0 || k > kLargestKey) return state(kStateNotFound);
      // A supplied address decides where to read and skips the slot count check, but the key must
      // still be in range.
      if (by_address) {
        direct_offset = record_address(*fcd);
      } else {
        if (k > file.st.known_slots && k > refresh_slot_count(file))
          return state(kStateNotFound);
        direct_offset = file.offset_of(k);
      }
      break;
    case Kind::kDirect:
      if (not_present(*fcd)) {
        file.st.current_record = kAllBits;
        return state(kStateNotFound);
      }
      fcd->last_action = kActionRandomRead;
      direct_offset = record_address(*fcd);
      // Division rounds down: with 82-byte slots, address 200 gives slot 3, while the read itself
      // still starts at byte 200.
      k = static_cast<uint32_t>(direct_offset / file.slot_size + 1);
      break;
    default: {
      uint32_t start;
      // Depending on the last action, the step starts from the slot at the record address or from
      // the current record number.
      if (fcd->last_action > 128) {
        start = static_cast<uint32_t>(record_address(*fcd) / file.slot_size + 1);
      } else {
        if (current & 0x80000000u) return state(kStateNoValidNext);
        start = current;
      }
      if (kind == Kind::kStepFirst) start = 0;
      // One past the last slot, so that stepping back begins at the last one.
      if (kind == Kind::kStepLast) start = refresh_slot_count(file) + 1;
      if (not_present(*fcd)) return at_end(file.st);
      forward = kind == Kind::kStepNext || kind == Kind::kStepFirst;
      fcd->last_action = forward ? kActionStepForward : kActionStepBackward;
      // Nothing lies below slot 1, and a start of 0 would wrap around when 1 is subtracted.
      if (!forward && start <= 1) return at_end(file.st);
      k = forward ? start + 1 : start - 1;
      break;
    }
  }

  // Taken before the read so that the record and its lock are handled under one hold.
  SemaphoreHold semaphore(file.os.slot, locks_records(flags));
  if (failed(semaphore.outcome())) return semaphore.outcome();
  // Unless locks are to be kept, a read gives up the earlier ones before it looks for its record,
  // even if it then finds none.
  if (locks_records(flags) && !(flags & kFlagKeepLocks)) release_record_locks(file.os.slot);

  Outcome failure;
  SlotRead r;
  if (kind == Kind::kRandom || kind == Kind::kDirect) {
    r = read_slot_at(file, direct_offset, &failure);
    if (r == SlotRead::kError) return failure;
    // These kinds read exactly one slot and do not search on, so the end of the file means not
    // found rather than at end.
    if (r == SlotRead::kEnd || r == SlotRead::kPartial) {
      file.st.current_record = kAllBits;
      return state(r == SlotRead::kEnd ? kStateNotFound : kStatePermanentError);
    }
  } else {
    r = scan(file, forward, &k, &failure);
    if (r == SlotRead::kError) return failure;
    if (r == SlotRead::kEnd) return at_end(file.st);
    if (r == SlotRead::kPartial) {
      file.st.current_record = kAllBits;
      return state(kStatePermanentError);
    }
  }
  if (r == SlotRead::kEmpty) {
    // READ RANDOM and READ DIRECT of an empty slot.
    if (kind == Kind::kRandom) file.st.current_record = file.st.known_slots;
    return state(kStateNotFound);
  }

  // A scan may have moved k past empty slots, so the offset is worked out again from the slot it
  // stopped at.
  uint64_t found_at = (kind == Kind::kRandom || kind == Kind::kDirect) ? direct_offset
                                                                        : file.offset_of(k);
  // The record reaches the program before the lock step, so a read that ends as locked has still
  // filled the record area.
  deliver(file, fcd);
  uint32_t limit = limit_of(*fcd);
  // A limit of 0 means none. A record past the limit gets no lock step, yet it is delivered and
  // the position moves before the key is reported as too large.
  bool beyond_limit = limit != 0 && k > limit;
  Outcome lock;
  if (!beyond_limit)
    lock = lock_step(file.os.slot, read_lock_step(file, *fcd, option), found_at,
                     static_cast<uint32_t>(file.slot_size));
  semaphore.release();

  bool locked = lock.state == kStateRecordLocked;
  bool skip = locked && (fcd->file_options & kFileSkipOnLock) && rt::skip_on_lock();
  // Returns before the key, current record number and record address are changed.
  if (locked && retry_applies(*fcd)) return lock;
  if (failed(lock) && !locked) return lock;

  if (is_sequential(kind)) store_be32(fcd->relative_key, k);
  // Steps back so that the next READ NEXT meets the locked slot again: locked at 7, the number
  // becomes 6 and the next read tries 7. READ PREVIOUS does the same with 8.
  if (locked && !skip && kind == Kind::kNext) file.st.current_record = k - 1;
  if (locked && !skip && kind == Kind::kPrevious) file.st.current_record = k + 1;
  // A skipped lock still returns the locked state, but the position moves onto the record, so the
  // next read goes past it.
  if (!locked || skip) {
    if (kind == Kind::kNext || kind == Kind::kPrevious) {
      file.st.current_record = k;
      set_record_address(*fcd, found_at);
    } else if (is_step(kind)) {
      set_record_address(*fcd, found_at);
    } else {
      // When the address came from the program, the key does not tell which slot was read, so the
      // number is set only from the address below, and only if that option is on.
      if (kind == Kind::kRandom && !by_address) file.st.current_record = k;
      if (kind == Kind::kDirect) file.st.current_record = k;
      set_record_address(*fcd, found_at);
      if (kind == Kind::kRandom && (fcd->access_options & kAccessNumberFromAddress))
        file.st.current_record = static_cast<uint32_t>(found_at / file.slot_size + 1);
    }
  }
  if (beyond_limit) return state(kStateKeyTooLarge);
  return lock;
}

}  // namespace

Outcome rel_read(uint8_t second, Fcd* fcd) {
  RelFile* file = find_file(fcd);
  // A missing optional file has its mode set as well, so it passes here and is dealt with in
  // read_once.
  if (!file || (file->mode != kOpenInput && file->mode != kOpenIo))
    return state(kStateNotOpenForInput);
  Kind kind = kind_of(second);
  uint8_t option = lock_option(second);
  // The whole attempt is handed over as a function, so that a retry searches and reads again
  // instead of only repeating the lock.
  return builtin::read_retrying_locks(*fcd, [&] { return read_once(kind, option, *file, fcd); });
}

}  // namespace qx::fh::rel
