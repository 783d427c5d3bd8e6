// The operations on an open relative file in the module: WRITE, the reads,
// START, REWRITE, DELETE, the steps, GET POSITION and the file requests.
#include <cstring>

#include "filehandler/module/file_header.h"
#include "filehandler/module/relative/rel_file.h"
#include "filehandler/module/sequential/seq_buffer.h"
#include "runtime/big_endian.h"

namespace qx::fh::module {

namespace {

constexpr uint8_t kSequentialAccess = 0;
// Offset of the 16-byte user area inside the file header, which only variable files have.
constexpr uint8_t kUserAreaAt = 82;

uint32_t limit_of(const Fcd& f) { return load_be32(f.largest_relative); }
// A limit of 0 means that the program set none.
bool beyond_limit(const Fcd& f, uint32_t k) { return limit_of(f) != 0 && k > limit_of(f); }

bool can_read(const Call& c) {
  return c.file->open_mode == kOpenInput || c.file->open_mode == kOpenIo;
}

void set_address(Call& c, uint64_t offset) {
  // The address field has 32 bits, so larger offsets are stored as 0xFFFFFFFF.
  store_be32(c.fcd.record_address, offset >= 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(offset));
}

// The number of whole slots, the size refreshed from the file.
uint32_t slot_count(Call& c, bool refresh) {
  RelativeFile& r = relative(c);
  if (refresh && c.shared().data.is_open()) c.shared().data.size(&r.size);
  if (r.size <= r.header) return 0;
  // A cut-off tail is not counted: with no header and 82-byte slots, a size of 200 gives 2, and
  // the last 36 bytes are left out.
  uint64_t n = (r.size - r.header) / r.slot;
  return n > kLargestRelativeKey ? kLargestRelativeKey : static_cast<uint32_t>(n);
}

// kPartial stands for a cut-off slot and for a failed read alike. Only the failed read sets
// *failure, so callers put 9/018 in its place when it is still kOk.
enum class Slot { kPresent, kEmpty, kBeyond, kPartial };

// Reads slot k into r.scratch.
Slot read_slot(Call& c, uint32_t k, Status* failure) {
  RelativeFile& r = relative(c);
  if (k == 0 || k > kLargestRelativeKey) return Slot::kBeyond;
  uint64_t at = r.offset_of(k);
  if (at + r.slot > r.size) {
    // The known size may be stale because the file can grow through another open, so it is
    // refreshed before the slot is called absent or cut off.
    slot_count(c, true);
    if (at >= r.size) return Slot::kBeyond;
    if (at + r.slot > r.size) return Slot::kPartial;
  }
  Status s = c.shared().data.read(at, r.slot, r.scratch.data());
  if (!succeeded(s)) {
    *failure = s == kAtEnd ? st9(18) : s;
    return Slot::kPartial;
  }
  // The last byte of the marker decides: a written slot ends in 0x0A, a deleted one in 0.
  return r.scratch.back() != 0 ? Slot::kPresent : Slot::kEmpty;
}

// The record of r.scratch into the record area.
Status deliver(Call& c) {
  // Relies on r.scratch still holding the slot that read_slot just loaded. A fixed record always
  // has the full length; a variable one takes its length from the record header, and a length
  // above the maximum gives 9/018 before anything is copied.
  RelativeFile& r = relative(c);
  Fcd& f = c.fcd;
  uint32_t length = r.max_length;
  const uint8_t* data = r.scratch.data();
  if (r.variable) {
    RecordHeader h = load_record_header(data, r.rec_header);
    if (h.length > r.max_length) return st9(18);
    length = h.length;
    data += r.rec_header;
  }
  if (length && f.record_area) std::memcpy(f.record_area, data, length);
  store_be16(f.record_length, static_cast<uint16_t>(length));
  return kOk;
}

Status found(Call& c, uint32_t k) {
  RelativeOpen& o = relative_open_state(c);
  // The position moves before the record is delivered, so it stays on slot k even when the status
  // is "14" or delivery fails. Clearing started keeps the next read from delivering the same slot
  // again.
  o.current = k;
  o.at_end = false;
  o.started = false;
  c.file->has_current = true;
  c.file->current_address = relative(c).offset_of(k);
  store_be32(c.fcd.relative_key, k);
  set_address(c, c.file->current_address);
  Status d = deliver(c);
  if (!succeeded(d)) return d;
  // A record beyond the program's limit is delivered all the same, with "14" as the status.
  return beyond_limit(c.fcd, k) ? st('1', '4') : kOk;
}

Status no_position(Call& c, Status s) {
  // o.current is kept; at_end alone tells the next sequential read that the position is gone.
  relative_open_state(c).at_end = true;
  c.file->has_current = false;
  return s;
}

// Reads forward from k (or backward) to the first slot holding a record.
Status scan(Call& c, uint32_t k, bool forward) {
  for (;;) {
    Status failure = kOk;
    Slot s = read_slot(c, k, &failure);
    if (s == Slot::kPresent) return found(c, k);
    if (s == Slot::kPartial) return no_position(c, failure == kOk ? st9(18) : failure);
    if (forward) {
      // Empty slots are skipped in both directions, but only the forward scan ends at the first
      // slot past the file. The backward one goes down to slot 1.
      if (s == Slot::kBeyond) return no_position(c, kAtEnd);
      ++k;
    } else {
      if (k <= 1) return no_position(c, kAtEnd);
      --k;
    }
  }
}

// The slot named by the relative key, or by the record address in
// record-address mode.
uint32_t keyed_slot(Call& c) {
  RelativeFile& r = relative(c);
  if (!c.record_address_input) return load_be32(c.fcd.relative_key);
  uint64_t a = load_be32(c.fcd.record_address);
  // An address that is not the start of a slot becomes 0, which read_keyed answers with "23". With
  // 82-byte slots and no header, 164 is slot 3 and 165 is none.
  if (a < r.header || (a - r.header) % r.slot != 0) return 0;
  return static_cast<uint32_t>((a - r.header) / r.slot + 1);
}

Status read_keyed(Call& c, uint32_t k) {
  if (!can_read(c)) return st('4', '7');
  if (relative(c).not_present) return st('2', '3');
  if (k == 0 || k > kLargestRelativeKey) return st('2', '3');
  // Tested before reading, so unlike a sequential read no record is delivered with "14".
  if (beyond_limit(c.fcd, k)) return st('1', '4');
  Status failure = kOk;
  Slot s = read_slot(c, k, &failure);
  if (s == Slot::kPartial) return failure == kOk ? st9(18) : failure;
  if (s != Slot::kPresent) return st('2', '3');
  return found(c, k);
}

Status read_sequential(Call& c, bool forward, bool physical_edge) {
  if (!can_read(c)) return st('4', '7');
  RelativeOpen& o = relative_open_state(c);
  if (relative(c).not_present) return no_position(c, kAtEnd);
  uint32_t k;
  // The order of these cases matters: a step to the first or last slot ignores the position, and a
  // START still waiting to be delivered comes before the normal move.
  if (physical_edge) {
    k = forward ? 1 : slot_count(c, true);
  } else if (o.started) {
    k = o.current;
  } else if (forward) {
    if (o.at_end) return st('4', '6');
    k = o.current + 1;
  } else {
    // Without a position, reading backward begins at the last whole slot. With 3 records, READ
    // NEXT past slot 3 reports the end and another one gives "46", but READ PREVIOUS then delivers
    // slot 3.
    k = (o.at_end || o.current == 0) ? slot_count(c, true) : o.current - 1;
  }
  // Reached from slot 1 or in a file without slots.
  if (!forward && k == 0) return no_position(c, kAtEnd);
  return scan(c, k, forward);
}

Status start(Call& c) {
  if (!can_read(c)) return st('4', '7');
  RelativeOpen& o = relative_open_state(c);
  if (relative(c).not_present) return no_position(c, st('2', '3'));
  uint32_t n = load_be32(c.fcd.relative_key);
  uint32_t count = slot_count(c, true);
  uint8_t condition = c.request.start_condition;
  uint32_t k = 0;
  bool forward = true;
  switch (condition) {
    case 0:
    case 1: {
      if (n == 0) return no_position(c, st('2', '3'));
      Status failure = kOk;
      if (read_slot(c, n, &failure) != Slot::kPresent) return no_position(c, st('2', '3'));
      k = n;
      break;
    }
    case 2: k = n + 1; break;
    case 3: k = n == 0 ? 1 : n; break;
    case 4:
    case 5:
      if (n == 0) return no_position(c, st('2', '3'));
      k = condition == 4 ? n - 1 : n;
      // Keys far past the end begin at the last whole slot instead of walking down through absent
      // ones: with 3 slots, "less than 10" starts at 3, not 9.
      if (k > count) k = count;
      forward = false;
      if (k == 0) return no_position(c, st('2', '3'));
      break;
    default:
      return no_position(c, st('2', '3'));
  }
  // Find without delivering: the record stays for the read that follows.
  for (;;) {
    Status failure = kOk;
    Slot s = read_slot(c, k, &failure);
    if (s == Slot::kPresent) break;
    if (s == Slot::kPartial) return no_position(c, failure == kOk ? st9(18) : failure);
    if (forward ? s == Slot::kBeyond : k <= 1) return no_position(c, st('2', '3'));
    forward ? ++k : --k;
  }
  o.current = k;
  // has_current is left alone: START chooses a slot but delivers no record, so GET POSITION does
  // not yet report this one.
  o.started = true;
  o.at_end = false;
  store_be32(c.fcd.relative_key, k);
  return kOk;
}

// Builds the slot of the record area's record in r.scratch.
Status build_record_slot(Call& c) {
  RelativeFile& r = relative(c);
  Fcd& f = c.fcd;
  uint8_t* s = r.scratch.data();
  // Blanks the whole slot first, so the space between a short record and the marker holds no
  // remains of the slot that was in scratch before.
  std::memset(s, ' ', r.slot);
  uint32_t length = r.max_length;
  uint8_t* data = s;
  if (r.variable) {
    length = load_be16(f.record_length);
    bool short_ok = (f.record_options & kRecordNoMinimumCheck) != 0;
    // The option lifts only the lower bound; a record longer than the maximum would run into the
    // marker and beyond the slot.
    if (length > r.max_length || (length < r.min_length && !short_ok)) return st('4', '4');
    store_record_header(s, r.rec_header, kRecordData, length);
    data += r.rec_header;
  }
  if (length && f.record_area) std::memcpy(data, f.record_area, length);
  // The marker belongs at the very end of the slot, not behind the data of a short variable
  // record, because read_slot looks only at the last byte.
  if (!r.lf_only) s[r.slot - 2] = 0x0D;
  s[r.slot - 1] = 0x0A;
  return kOk;
}

Status put_slot(Call& c, uint32_t k) {
  RelativeFile& r = relative(c);
  uint64_t at = r.offset_of(k);
  // A partial last slot before the new one is no record.
  if (at > r.size && r.size > r.header && (r.size - r.header) % r.slot != 0) {
    // Puts a 0 at the end of the cut-off slot so that it reads as empty once the file grows past
    // it. With 82-byte slots, no header and a size of 200, the boundary is 3 * 82 = 246 and the 0
    // goes to offset 245.
    uint64_t boundary = r.header + ((r.size - r.header) / r.slot + 1) * r.slot;
    uint8_t zero = 0;
    Status z = c.shared().data.write(boundary - 1, 1, &zero);
    if (!succeeded(z)) return z;
  }
  Status w = c.shared().data.write(at, r.slot, r.scratch.data());
  if (!succeeded(w)) return w == kAtEnd ? st9(7) : w;
  // Keeps the known size in step, so the next slot_count or read_slot includes the new slot.
  if (at + r.slot > r.size) r.size = at + r.slot;
  c.file->has_current = true;
  c.file->current_address = at;
  set_address(c, at);
  return kOk;
}

Status write(Call& c) {
  OpenFile& file = *c.file;
  Fcd& f = c.fcd;
  bool sequential = file.access_mode == kSequentialAccess;
  uint8_t m = file.open_mode;
  if (!(m == kOpenOutput || m == kOpenExtend || (m == kOpenIo && !sequential)))
    return st('4', '8');
  uint32_t k;
  if (sequential) {
    uint32_t last = slot_count(c, true);
    if ((limit_of(f) != 0 && last >= limit_of(f)) || last >= kLargestRelativeKey)
      return st('2', '4');
    // Sequential writes ignore the program's key and append after the last whole slot, overwriting
    // a cut-off tail. The key chosen is handed back below.
    k = last + 1;
  } else {
    k = load_be32(f.relative_key);
    if (k == 0) return st('2', '3');
    if (beyond_limit(f, k)) return st('1', '4');
    if (k > kLargestRelativeKey) return st('2', '4');
    Status failure = kOk;
    // This check must come before build_record_slot, since both use r.scratch. An empty, absent or
    // cut-off slot is free to be written; only a real read failure stops the write.
    Slot s = read_slot(c, k, &failure);
    if (s == Slot::kPresent) return st('2', '2');
    if (failure != kOk) return failure;
  }
  Status b = build_record_slot(c);
  if (!succeeded(b)) return b;
  Status w = put_slot(c, k);
  if (!succeeded(w)) return w;
  store_be32(f.relative_key, k);
  RelativeOpen& o = relative_open_state(c);
  o.current = k;
  o.started = false;
  return kOk;
}

// The slot REWRITE and DELETE work on: "0" key 1 and the slot in `*k`.
Status target_slot(Call& c, uint32_t* k) {
  OpenFile& file = *c.file;
  if (file.open_mode != kOpenIo) return st('4', '9');
  if (file.access_mode == kSequentialAccess) {
    // In sequential access the target is the record just read, not the program's key. The read
    // must be the last operation, so a second REWRITE without a new read gives "43".
    bool after_read = (file.last == Operation::kReadNext || file.last == Operation::kReadPrevious ||
                       file.last == Operation::kReadRandom) &&
                      file.last_succeeded && file.has_current;
    if (!after_read) return st('4', '3');
    *k = relative_open_state(c).current;
  } else {
    *k = load_be32(c.fcd.relative_key);
    if (*k == 0 || *k > kLargestRelativeKey) return st('2', '3');
    if (beyond_limit(c.fcd, *k)) return st('1', '4');
  }
  Status failure = kOk;
  Slot s = read_slot(c, *k, &failure);
  if (s == Slot::kPartial) return failure == kOk ? st9(18) : failure;
  if (s != Slot::kPresent) return st('2', '3');
  return kOk;
}

Status rewrite(Call& c) {
  uint32_t k = 0;
  Status t = target_slot(c, &k);
  if (!succeeded(t)) return t;
  Status b = build_record_slot(c);
  if (!succeeded(b)) return b;
  // The whole slot is replaced, so a variable record may change its length without moving others.
  return put_slot(c, k);
}

Status remove(Call& c) {
  uint32_t k = 0;
  Status t = target_slot(c, &k);
  if (!succeeded(t)) return t;
  RelativeFile& r = relative(c);
  // The marker becomes the empty one; the record bytes stay.
  uint8_t empty[2] = {0x0D, 0x00};
  const uint8_t* marker = r.lf_only ? empty + 1 : empty;
  // For slot 3 of 82 bytes without a header this is 164 + 82 - 2 = 244, so the 0 lands on offset
  // 245, the byte read_slot tests.
  uint64_t at = r.offset_of(k) + r.slot - r.marker();
  Status w = c.shared().data.write(at, r.marker(), marker);
  if (!succeeded(w)) return w;
  // The current slot number stays, so READ NEXT goes on behind the deleted record.
  c.file->has_current = false;
  set_address(c, r.offset_of(k));
  return kOk;
}

Status file_request(Call& c) {
  RelativeFile& r = relative(c);
  SharedFile& sh = c.shared();
  switch (c.request.operation) {
    case Operation::kGetUserArea:
    case Operation::kPutUserArea:
      // Fixed files have no header to hold the area; writing there would overwrite records.
      if (!r.variable || r.not_present) return st9(161);
      if (c.request.operation == Operation::kGetUserArea)
        return sh.data.read(kUserAreaAt, 16, c.fcd.record_area);
      if (c.file->open_mode == kOpenInput) return st('4', '9');
      return sh.data.write(kUserAreaAt, 16, c.fcd.record_area);
    case Operation::kFlush:
      return sh.data.is_open() ? sh.data.flush() : kOk;
    default:
      return st9(161);
  }
}

}  // namespace

// Entry point for requests on an open relative file. Both states made by relative_file_open must
// exist, since the routines below use them unchecked.
Status relative_file_operate(Call& c) {
  switch (c.request.operation) {
    case Operation::kWrite:
      return c.request.advance == Advance::kNone ? write(c) : st9(161);
    case Operation::kReadNext: return read_sequential(c, true, false);
    case Operation::kReadPrevious: return read_sequential(c, false, false);
    case Operation::kReadRandom: return read_keyed(c, keyed_slot(c));
    case Operation::kReadDirect: {
      RelativeFile& r = relative(c);
      uint64_t a = load_be32(c.fcd.record_address);
      // Takes the address whatever the input mode of the call, and refuses one that is not the
      // start of a slot.
      if (a < r.header || (a - r.header) % r.slot != 0) return st('2', '3');
      return read_keyed(c, static_cast<uint32_t>((a - r.header) / r.slot + 1));
    }
    case Operation::kStepFirst: return read_sequential(c, true, true);
    case Operation::kStepLast: return read_sequential(c, false, true);
    case Operation::kStepNext:
      // Drops a START that is still to be delivered: after START on slot 5, READ NEXT delivers
      // slot 5 but this step begins at slot 6.
      relative_open_state(c).started = false;
      return read_sequential(c, true, false);
    case Operation::kStepPrevious:
      relative_open_state(c).started = false;
      return read_sequential(c, false, false);
    case Operation::kStart: return start(c);
    case Operation::kRewrite: return rewrite(c);
    case Operation::kDelete: return remove(c);
    case Operation::kGetPosition:
      if (!c.file->has_current) return st('4', '6');
      set_address(c, c.file->current_address);
      return kOk;
    case Operation::kUnlock:
    case Operation::kReleaseRecord:
      return kOk;  // no record locks are held on relative files here
    case Operation::kGetUserArea:
    case Operation::kPutUserArea:
    case Operation::kFlush:
      return file_request(c);
    default:
      return st9(161);
  }
}

}  // namespace qx::fh::module
