// Record-sequential files of fixed and variable format.
#include <cstring>

#include "filehandler/module/file_header.h"
#include "filehandler/module/sequential/record_hooks.h"
#include "filehandler/module/sequential/seq_file.h"
#include "filehandler/module/sequential/seq_printer.h"
#include "runtime/big_endian.h"

namespace qx::fh::module {

namespace {

// In I-O mode records can be added only when the file is a device; elsewhere WRITE needs output or
// extend mode.
bool can_write(const Call& c, const SeqFile& s) {
  uint8_t m = c.file->open_mode;
  return m == kOpenOutput || m == kOpenExtend || (m == kOpenIo && s.device);
}

bool can_read(const Call& c) {
  uint8_t m = c.file->open_mode;
  return m == kOpenInput || m == kOpenIo;
}

// REWRITE and DELETE work on current_address, so the last operation must be a read that succeeded
// and left a current record.
bool after_successful_read(const OpenFile& f) {
  bool read = f.last == Operation::kReadNext || f.last == Operation::kReadRandom ||
              f.last == Operation::kReadDirect;
  return read && f.last_succeeded && f.has_current;
}

// Makes a record just read the current one. `address` is what REWRITE and DELETE will use, and
// `next` is where the following sequential read starts. The caller gets the address as 32 bits.
void set_current(Call& c, uint64_t address, uint32_t length, uint64_t next) {
  OpenFile& f = *c.file;
  f.has_current = true;
  f.at_end = false;
  f.current_address = address;
  f.current_length = length;
  f.next_position = next;
  store_be32(c.fcd.record_address, static_cast<uint32_t>(address));
}

// With at_end set, record_read_next answers 4/6 until set_current or kPositionAt clears the flag.
Status failed_read(Call& c, Status s) {
  c.file->at_end = true;  // no valid position until the file is positioned again
  c.file->has_current = false;
  return s;
}

// Builds the slot of a record (header, data, padding) in s.scratch.
Status build_slot(Call& c, SeqFile& s, const uint8_t* data, uint32_t length, uint8_t type) {
  const uint8_t* stored = data;
  uint32_t stored_length = length;
  std::vector<uint8_t> packed;
  if (s.compression != 0) {
    uint32_t room = worst_compressed(length);
    Status cs = run_compression(s.compression, false, data, length, room, packed);
    if (!succeeded(cs)) return cs;
    // The header holds the packed length, so the limit is tested after compression. A record that
    // was short enough before packing can still fail here if it grew.
    if (packed.size() > record_header_limit(s.rec_header)) return st9(126);
    stored = packed.data();
    stored_length = static_cast<uint32_t>(packed.size());
  }
  uint32_t slot = slot_size(s.rec_header, stored_length);
  // The whole slot is filled with spaces first, so the bytes between the data and the slot's end
  // are the padding.
  s.scratch.assign(slot, ' ');
  store_record_header(s.scratch.data(), s.rec_header, type, stored_length);
  if (stored_length) std::memcpy(s.scratch.data() + s.rec_header, stored, stored_length);
  (void)c;
  return kOk;
}

// The logical end s.end is the limit, not the physical size: after kSetEnd the file can still hold
// old bytes behind it.
Status read_bytes(Call& c, uint64_t offset, uint32_t n, uint8_t* dst) {
  SeqFile& s = seq(c);
  return s.buffer.read(c.shared().data, offset, n, dst, s.end);
}

// One variable-format record as found in the file. `next` comes from slot_size, so it includes the
// padding and can lie beyond data + stored.
struct Slot {
  uint8_t type = 0;
  uint32_t stored = 0;  // the length in the record header
  uint64_t data = 0;    // where its data starts
  uint64_t next = 0;    // where the next slot starts
};

// Reads the slot header at `p`. 9/018 when it runs past the end.
Status read_slot(Call& c, uint64_t p, Slot* out) {
  SeqFile& s = seq(c);
  uint8_t h[4];
  // The caller has already found `p` before the end or taken it from a forwarding slot, so a
  // header that does not fit is a damaged file (9/018) and not the end of the data.
  if (p + s.rec_header > s.end) return st9(18);
  Status rs = read_bytes(c, p, s.rec_header, h);
  if (!succeeded(rs)) return rs == kAtEnd ? st9(18) : rs;
  RecordHeader r = load_record_header(h, s.rec_header);
  out->type = r.type;
  out->stored = r.length;
  out->data = p + s.rec_header;
  out->next = p + slot_size(s.rec_header, r.length);
  return kOk;
}

// Moves the data of a slot into the record area.
Status take_record(Call& c, const Slot& slot) {
  SeqFile& s = seq(c);
  Fcd& f = c.fcd;
  uint32_t length = slot.stored;
  // A short record keeps the full slot length in its header and the count of unused bytes,
  // big-endian, in its last two data bytes. With 20 stored and a count of 5, the record is 15
  // bytes long.
  if (slot.type == kRecordShort || slot.type == kRecordForwardedShort) {
    if (length < 2) return st9(18);
    uint8_t unused[2];
    Status us = read_bytes(c, slot.data + length - 2, 2, unused);
    if (!succeeded(us)) return st9(18);
    uint32_t u = load_be16(unused);
    if (u > length) return st9(18);
    length -= u;
  }
  // The full stored length must lie before the end, even where a short record uses only part of
  // it.
  if (slot.data + slot.stored > s.end) return st9(18);
  std::vector<uint8_t> raw(length);
  if (length) {
    Status rs = read_bytes(c, slot.data, length, raw.data());
    if (!succeeded(rs)) return rs == kAtEnd ? st9(18) : rs;
  }
  if (s.compression != 0) {
    std::vector<uint8_t> plain;
    // s.max_length bounds the expanded data, while `length` up to here is the packed length; it
    // becomes the record's length after the swap.
    Status es = run_compression(s.compression, true, raw.data(), length, s.max_length, plain);
    if (!succeeded(es)) return es;
    raw.swap(plain);
    length = static_cast<uint32_t>(raw.size());
  }
  if (length > s.max_length) return st9(18);
  uint32_t room = load_be16(f.max_record_length);
  // A record longer than the caller's maximum is cut, and record_length reports the cut length. A
  // record of 120 bytes with room for 80 gives 80.
  uint32_t placed = length < room ? length : room;
  if (placed && f.record_area) std::memcpy(f.record_area, raw.data(), placed);
  if (f.record_options & kRecordCodeSet) codeset(1, f.record_area, placed);
  store_be16(f.record_length, static_cast<uint16_t>(placed));
  // The minimum is compared with the length before the cut. The data are already in the record
  // area when 0/4 is returned.
  if (length < s.min_length && !(f.record_options & kRecordNoMinimumCheck)) return st('0', '4');
  return kOk;
}

// The slot a forwarding record points to.
Status follow_forward(Call& c, const Slot& forward, Slot* target) {
  // The first four data bytes of a forwarding slot are the big-endian file address of the slot
  // that holds the record.
  uint8_t a[4];
  if (forward.stored < 4) return st9(18);
  Status rs = read_bytes(c, forward.data, 4, a);
  if (!succeeded(rs)) return st9(18);
  Status ts = read_slot(c, load_be32(a), target);
  if (!succeeded(ts)) return ts;
  // Only one step is followed. A target that forwards again gives 9/077, so slots pointing at each
  // other cannot cause an endless loop.
  if (target->type == kRecordForward) return st9(77);
  if (target->type != kRecordForwardedData && target->type != kRecordForwardedShort)
    return st9(18);
  return kOk;
}

// The stride used to turn record numbers into positions. For variable files it is the slot of a
// longest record, so numbers and positions agree only where the slots have that size.
uint32_t record_slot_length(const SeqFile& s) {
  return s.variable ? slot_size(s.rec_header, s.max_length) : s.max_length;
}

Status write_fixed_or_slot(Call& c, SeqFile& s, const uint8_t* data, uint32_t length) {
  // Taken before the append, because append_bytes moves s.end. It is the address of the record
  // itself, behind advance bytes written earlier.
  uint64_t address = s.end;
  Status ws;
  if (s.variable) {
    Status bs = build_slot(c, s, data, length, kRecordData);
    if (!succeeded(bs)) return bs;
    ws = append_bytes(c, s.scratch.data(), static_cast<uint32_t>(s.scratch.size()));
  } else {
    ws = append_bytes(c, data, length);
  }
  if (!succeeded(ws)) return ws;
  OpenFile& f = *c.file;
  f.has_current = true;
  f.current_address = address;
  f.current_length = length;
  // When the caller passed a record address as input, the field is left as it was.
  if (!c.record_address_input) store_be32(c.fcd.record_address, static_cast<uint32_t>(address));
  return kOk;
}

// WRITE ADVANCING on a fixed-format record file: the advance bytes go
// before or after the record.
Status advance_bytes(Call& c) {
  // A page advance is a single form feed whatever the line count. Otherwise the count gives the
  // number of line feeds: 3 writes three, and 0 writes nothing and succeeds.
  const Request& r = c.request;
  if (r.advance == Advance::kPage) {
    uint8_t ff = 0x0C;
    return append_bytes(c, &ff, 1);
  }
  uint32_t n = load_be16(c.fcd.key_or_lines);
  std::vector<uint8_t> lf(n, 0x0A);
  return n ? append_bytes(c, lf.data(), n) : kOk;
}

}  // namespace

// Writes at the logical end and moves it only after the buffer took the bytes, so a failed append
// leaves s.end as it was. Record and text writes both come through here.
Status append_bytes(Call& c, const uint8_t* bytes, uint32_t n) {
  SeqFile& s = seq(c);
  // A volume holds 8,388,607 bytes of data; the module does not go on to
  // a further volume, so the write finds no room.
  if (s.multiple_unit && s.end - s.header + n > kVolumeCapacity) return st9(7);
  Status ws = s.buffer.append(c.shared().data, s.end, bytes, n);
  if (!succeeded(ws)) return ws;
  s.end += n;
  // After kSetEnd the end can lie below the physical end. With 1000 physical bytes and an end of
  // 600, appending 100 gives 700, and the 300 old bytes behind it must be cut at CLOSE.
  if (s.end > s.physical_end) s.physical_end = s.end;
  else s.cut_at_close = true;  // bytes beyond the new end (end markers) are no data
  return kOk;
}

// Returns either the caller's record area or the data of `copy`, so `copy` must live as long as
// the pointer is used. The code-set conversion works on the copy, which leaves the program's
// record unchanged.
const uint8_t* outgoing_record(Call& c, uint32_t length, std::vector<uint8_t>& copy) {
  uint8_t* area = c.fcd.record_area;
  if (!(c.fcd.record_options & kRecordCodeSet) || length == 0) return area;
  copy.assign(area, area + length);
  codeset(0, copy.data(), length);
  return copy.data();
}

Status record_write(Call& c) {
  SeqFile& s = seq(c);
  Fcd& f = c.fcd;
  if (!can_write(c, s)) return st('4', '8');
  uint32_t fcd_max = load_be16(f.max_record_length);
  // Fixed records (also compressed ones) are the maximum length.
  uint32_t length = f.recording_mode == 1 ? load_be16(f.record_length) : fcd_max;
  if (f.recording_mode == 1) {
    bool short_ok = (f.record_options & kRecordNoMinimumCheck) != 0;
    // kRecordNoMinimumCheck lifts only the lower bound. Both upper bounds still apply: the length
    // given in this call and the maximum of the file.
    if (length > fcd_max || length > s.max_length || (length < s.min_length && !short_ok))
      return st('4', '4');
  }
  std::vector<uint8_t> copy;
  if (s.printer) {
    std::vector<uint8_t> record;
    Status ps = printer_records(c, length, record);
    if (!succeeded(ps)) return ps;
    // printer_records leaves the blank records written and the last one in
    // `record`.
    return write_fixed_or_slot(c, s, record.data(), static_cast<uint32_t>(record.size()));
  }
  const uint8_t* data = outgoing_record(c, length, copy);
  // Variable files get no advance bytes: readers step from slot to slot, and a loose line feed
  // would be taken for the start of a slot header.
  bool advancing = c.request.advance != Advance::kNone && !s.variable;
  // For AFTER the advance bytes go first. If the record then fails, they stay in the file.
  if (advancing && c.request.advance_after) {
    Status as = advance_bytes(c);
    if (!succeeded(as)) return as;
  }
  Status ws = write_fixed_or_slot(c, s, data, length);
  if (!succeeded(ws)) return ws;
  // The record is already written here, so a failing advance returns an error although the record
  // is in the file.
  if (advancing && !c.request.advance_after) return advance_bytes(c);
  return kOk;
}

Status write_printer_blank(Call& c, const uint8_t* record, uint32_t length) {
  return write_fixed_or_slot(c, seq(c), record, length);
}

Status record_read_next(Call& c) {
  SeqFile& s = seq(c);
  OpenFile& file = *c.file;
  if (!can_read(c)) return st('4', '7');
  if (s.not_present) return failed_read(c, kAtEnd);
  if (file.at_end) return st('4', '6');
  Fcd& f = c.fcd;
  uint64_t p = file.next_position;
  if (!s.variable) {
    uint32_t n = s.max_length;
    uint64_t at;
    if (c.request.reversed || file.open_code == 0x08) {
      // Going backward, next_position is the upper edge of the record to come. With a header of
      // 128, n of 80 and open code 0x08, position 288 reads from 208 and leaves 208. Once the
      // position is 128, no whole record lies below it and the read is at end.
      if (p < s.header + n) return failed_read(c, kAtEnd);
      at = p - n;
    } else {
      if (p >= s.end) return failed_read(c, kAtEnd);
      // A remainder shorter than one record is 9/018, not a normal end.
      if (p + n > s.end) return failed_read(c, st9(18));
      at = p;
    }
    Status rs = read_bytes(c, at, n, f.record_area);
    if (!succeeded(rs)) return failed_read(c, rs == kAtEnd ? st9(18) : rs);
    if (f.record_options & kRecordCodeSet) codeset(1, f.record_area, n);
    store_be16(f.record_length, static_cast<uint16_t>(n));
    set_current(c, at, n, file.open_code == 0x08 ? at : at + n);
    return kOk;
  }
  for (;;) {
    if (p >= s.end) return failed_read(c, kAtEnd);
    Slot slot;
    Status ss = read_slot(c, p, &slot);
    if (!succeeded(ss)) return failed_read(c, ss);
    // Forwarded slots are passed over because their record is delivered where its forwarding slot
    // stands; reading them here too would return it twice.
    if (slot.type < kRecordData || slot.type == kRecordForwardedData ||
        slot.type == kRecordForwardedShort) {
      p = slot.next;
      continue;
    }
    Slot data = slot;
    if (slot.type == kRecordForward) {
      Status fs = follow_forward(c, slot, &data);
      if (!succeeded(fs)) return failed_read(c, fs);
    } else if (slot.type != kRecordData && slot.type != kRecordShort) {
      return failed_read(c, st9(18));
    }
    Status ts = take_record(c, data);
    if (!succeeded(ts)) return failed_read(c, ts);
    // Position and address stay with the slot at `p`, even when the data came from a forwarded
    // slot, so the reading order does not jump. The length is the one take_record stored, and
    // REWRITE compares against it.
    set_current(c, p, load_be16(f.record_length), slot.next);
    return ts;
  }
}

// Reads by file address and makes that record current, so sequential reading goes on behind it.
// Failures return without failed_read, which leaves at_end and the position as they were.
Status record_read_at(Call& c) {
  SeqFile& s = seq(c);
  if (!can_read(c)) return st('4', '7');
  if (!c.record_address_input) return st9(161);
  if (s.not_present) return st('2', '3');
  Fcd& f = c.fcd;
  uint64_t p = load_be32(f.record_address);
  if (!s.variable) {
    uint32_t n = s.max_length;
    if (p < s.header || p + n > s.end) return st('2', '3');
    Status rs = read_bytes(c, p, n, f.record_area);
    if (!succeeded(rs)) return rs;
    store_be16(f.record_length, static_cast<uint16_t>(n));
    set_current(c, p, n, p + n);
    return kOk;
  }
  // Only the range is checked. The address must be the start of a slot, such as one returned by an
  // earlier read or write, since the bytes there are taken as a slot header.
  if (p < s.header || p >= s.end) return st('2', '3');
  Slot slot;
  Status ss = read_slot(c, p, &slot);
  if (!succeeded(ss)) return ss;
  if (slot.type == kRecordDeleted || slot.type < kRecordData) return st('2', '3');
  Slot data = slot;
  if (slot.type == kRecordForward) {
    Status fs = follow_forward(c, slot, &data);
    if (!succeeded(fs)) return fs;
  }
  Status ts = take_record(c, data);
  if (!succeeded(ts)) return ts;
  set_current(c, p, load_be16(f.record_length), slot.next);
  return ts;
}

Status record_rewrite(Call& c) {
  SeqFile& s = seq(c);
  OpenFile& file = *c.file;
  Fcd& f = c.fcd;
  if (file.open_mode != kOpenIo) return st('4', '9');
  if (!after_successful_read(file)) return st('4', '3');
  uint32_t length = f.recording_mode == 1 ? load_be16(f.record_length) : s.max_length;
  std::vector<uint8_t> copy;
  const uint8_t* data = outgoing_record(c, length, copy);
  SharedFile& sh = c.shared();
  // Fixed records have no header, so the data go directly over the old record.
  if (!s.variable) return s.buffer.overwrite(sh.data, file.current_address, data, length);
  // The new record must be as long as the one read. A mismatch is 9/126 in recording mode 0 and
  // otherwise 4/4.
  if (length != file.current_length) return f.recording_mode == 0 ? st9(126) : st('4', '4');
  Slot old;
  Status ss = read_slot(c, file.current_address, &old);
  if (!succeeded(ss)) return ss;
  Status bs = build_slot(c, s, data, length, kRecordData);
  if (!succeeded(bs)) return bs;
  // Records of equal length can pack to different sizes. The new slot must end exactly where the
  // old one did, or the next slot could no longer be found: an old slot from 200 to 264 takes only
  // a new slot of 64 bytes.
  if (file.current_address + s.scratch.size() != old.next) return st('4', '4');
  return s.buffer.overwrite(sh.data, file.current_address, s.scratch.data(),
                            static_cast<uint32_t>(s.scratch.size()));
}

Status record_delete(Call& c) {
  SeqFile& s = seq(c);
  OpenFile& file = *c.file;
  if (!s.variable) return st9(161);
  if (file.open_mode != kOpenIo) return st('4', '9');
  if (!after_successful_read(file)) return st('4', '3');
  Slot slot;
  Status ss = read_slot(c, file.current_address, &slot);
  if (!succeeded(ss)) return ss;
  uint8_t h[4];
  // Only the header is rewritten. It keeps the stored length, from which readers work out where
  // the next slot starts; the data bytes stay in place.
  store_record_header(h, s.rec_header, kRecordDeleted, slot.stored);
  Status ws = s.buffer.overwrite(c.shared().data, file.current_address, h, s.rec_header);
  // A second DELETE, or a REWRITE, now gets 4/3 until another record has been read.
  if (succeeded(ws)) file.has_current = false;
  return ws;
}

Status record_file_request(Call& c) {
  SeqFile& s = seq(c);
  OpenFile& file = *c.file;
  Fcd& f = c.fcd;
  SharedFile& sh = c.shared();
  uint32_t slot = record_slot_length(s);
  switch (c.request.operation) {
    case Operation::kRecordNumber: {
      // Writing, the next record is the one after the end.
      bool writing = file.open_mode == kOpenOutput || file.open_mode == kOpenExtend;
      uint64_t at = writing ? s.end : file.next_position;
      uint64_t p = at > s.header ? at - s.header : 0;
      // Record numbers start at 1. With a slot of 100 and a position 250 bytes behind the header,
      // the result is 250 / 100 + 1 = 3.
      store_be32(f.relative_key, static_cast<uint32_t>(slot ? p / slot + 1 : 1));
      return kOk;
    }
    case Operation::kPositionAt: {
      uint32_t n = load_be32(f.relative_key);
      // Number 1 is the first byte behind the header, and 0 is treated like 1. A number beyond the
      // end is accepted here; the next forward read then finds the end.
      file.next_position = s.header + static_cast<uint64_t>(n ? n - 1 : 0) * slot;
      file.at_end = false;
      file.has_current = false;
      return kOk;
    }
    case Operation::kSetEnd: {
      uint32_t n = load_be32(f.relative_key);
      uint64_t end = s.header + static_cast<uint64_t>(n ? n - 1 : 0) * slot;
      // Buffered writes go out before the end moves. If that fails, the end stays where it was.
      Status fs = s.buffer.flush(sh.data);
      if (!succeeded(fs)) return fs;
      s.buffer.drop_window();
      // This request only shortens the file; a number at or behind the end changes nothing.
      if (end < s.end) {
        s.end = end;
        s.cut_at_close = true;  // the old records behind the new end go at CLOSE
      }
      return kOk;
    }
    case Operation::kGetUserArea:
    case Operation::kPutUserArea: {
      if (!s.variable || s.not_present) return st9(161);
      // 16 bytes, but never more than the record area holds.
      uint32_t n = load_be16(f.max_record_length);
      if (n > 16) n = 16;
      if (n == 0 || !f.record_area) return kOk;
      if (c.request.operation == Operation::kGetUserArea)
        return read_bytes(c, 82, n, f.record_area);
      if (file.open_mode == kOpenInput) return st('4', '9');
      return s.buffer.overwrite(sh.data, 82, f.record_area, n);
    }
    case Operation::kFlush: {
      // The sequential buffer has to be emptied first, or the flush of the file below would miss
      // the bytes still held in it.
      Status fs = s.buffer.flush(sh.data);
      if (!succeeded(fs)) return fs;
      return sh.data.is_open() ? sh.data.flush() : kOk;
    }
    default: return st9(161);
  }
}

}  // namespace qx::fh::module
