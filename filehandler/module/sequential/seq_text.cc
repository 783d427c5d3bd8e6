// Text files: line-sequential files and line-advancing record files.
#include <cstring>

#include "filehandler/module/sequential/record_hooks.h"
#include "filehandler/module/sequential/seq_file.h"
#include "runtime/big_endian.h"

namespace qx::fh::module {

namespace {

// Tab stops are used up to this column. Spaces that would need a later stop are written as they
// are.
constexpr uint32_t kTabLimit = 256;

// Null insertion and tab compression apply only to line-sequential files, whatever the status bits
// say for other text files.
bool nulls(const Call& c, const SeqFile& s) {
  return s.line_sequential && (c.fcd.status_type & kStatusNullInsertion);
}
bool tabs(const Call& c, const SeqFile& s) {
  return s.line_sequential && (c.fcd.status_type & kStatusTabCompression);
}

// Columns count from 0 and stops are 8 apart: 0 and 7 both give 8, and 8 gives 16.
uint32_t next_stop(uint32_t column) { return (column / 8 + 1) * 8; }

// The bytes of a record's text: trailing spaces dropped, then null
// insertion and tab compression as chosen.
void encode(const uint8_t* rec, uint32_t n, bool null_insertion, bool tab_compression,
            std::vector<uint8_t>& out) {
  while (n > 0 && rec[n - 1] == ' ') --n;
  for (uint32_t i = 0; i < n;) {
    uint8_t ch = rec[i];
    if (ch == ' ' && tab_compression) {
      uint32_t j = i;
      while (j < n && rec[j] == ' ') ++j;
      // A tab replaces spaces only if the run reaches the next stop. A run from column 5 up to 18
      // becomes a tab to 8, a tab to 16 and two spaces.
      uint32_t stop = next_stop(i);
      if (stop <= j && stop <= kTabLimit) {
        out.push_back(0x09);
        i = stop;
        continue;
      }
      out.insert(out.end(), j - i, ' ');
      i = j;
      continue;
    }
    // The null byte tells read_line to take the next byte as data, so a line feed or tab inside a
    // record is not mistaken for a line end or a tab stop.
    if (null_insertion && ch < 0x20) out.push_back(0x00);
    out.push_back(ch);
    ++i;
  }
}

void line_advance(const Call& c, std::vector<uint8_t>& out) {
  if (c.request.advance == Advance::kPage) {
    out.push_back(0x0C);
    return;
  }
  // No advance clause means one line. A line count of 0 adds nothing, so the next text goes on in
  // the same line.
  uint32_t n = c.request.advance == Advance::kLines ? load_be16(c.fcd.key_or_lines) : 1;
  out.insert(out.end(), n, 0x0A);
}

// A length above the maximum is cut down to it, where record_write would refuse it with 4/4.
uint32_t record_length_to_write(const Call& c) {
  uint32_t max = load_be16(c.fcd.max_record_length);
  uint32_t n = c.fcd.recording_mode == 1 ? load_be16(c.fcd.record_length) : max;
  return n < max ? n : max;
}

bool after_successful_read(const OpenFile& f) {
  bool read = f.last == Operation::kReadNext || f.last == Operation::kReadRandom ||
              f.last == Operation::kReadDirect;
  return read && f.last_succeeded && f.has_current;
}

// Reads one line at file.next_position into the record area.
Status read_line(Call& c) {
  SeqFile& s = seq(c);
  OpenFile& file = *c.file;
  Fcd& f = c.fcd;
  SharedFile& sh = c.shared();
  uint32_t max = load_be16(f.max_record_length);
  // The spaces that encode dropped at the end of a line come back from this fill, and a tab only
  // has to move `column` over it.
  if (f.record_area && max) std::memset(f.record_area, ' ', max);
  uint64_t start = file.next_position, p = start;
  if (p >= s.end) return kAtEnd;
  uint32_t column = 0, text_bytes = 0;
  bool literal = false, ended = false;
  uint8_t ch = 0;
  while (p < s.end) {
    Status rs = s.buffer.read(sh.data, p, 1, &ch, s.end);
    if (!succeeded(rs)) return rs;
    // The byte after a null skips all the tests for control bytes and is stored as data.
    if (literal) {
      literal = false;
    } else if (ch == 0x0A) {
      ++p;
      ended = true;
      break;
    } else if (ch == 0x0D) {
      ++p;
      continue;
    } else if (ch == 0x1A) {
      // An end marker at the start of a line is the end of the file. Behind some text, that line
      // is still delivered first.
      if (p == start) return kAtEnd;
      s.end = p;  // the end marker ends the data: the next READ is at end
      break;
    } else if (ch == 0x09) {
      uint32_t stop = next_stop(column);
      column = stop > max ? max : stop;
      if (stop > kTabLimit) column = column < kTabLimit ? column : kTabLimit;
      ++p;
      // Counts bytes in the file, including tabs and inserted nulls, up to the last text byte and
      // without the line end. text_rewrite takes it as the room it may fill.
      text_bytes = static_cast<uint32_t>(p - start);
      if (column >= max) break;
      continue;
    } else if (ch == 0x00 && nulls(c, s)) {
      literal = true;
      ++p;
      continue;
    }
    if (column >= max) break;  // the area is full: the rest comes next time
    f.record_area[column++] = ch;
    ++p;
    text_bytes = static_cast<uint32_t>(p - start);
    if (column == max) {
      // A line end right after a full area belongs to this line.
      uint8_t next[2];
      // Without this look ahead, an 80-byte line read into an 80-byte area would leave its line
      // end behind, and the next READ would return an empty record.
      if (p < s.end && succeeded(s.buffer.read(sh.data, p, 1, next, s.end))) {
        if (next[0] == 0x0A) {
          ++p;
          ended = true;
        } else if (next[0] == 0x0D && p + 1 < s.end &&
                   succeeded(s.buffer.read(sh.data, p + 1, 1, next + 1, s.end)) &&
                   next[1] == 0x0A) {
          p += 2;
          ended = true;
        }
      }
      break;
    }
  }
  (void)ended;
  if (f.record_options & kRecordCodeSet) codeset(1, f.record_area, column);
  store_be16(f.record_length, static_cast<uint16_t>(column));
  file.has_current = true;
  file.at_end = false;
  file.current_address = start;
  file.current_length = text_bytes;
  file.next_position = p;
  store_be32(f.record_address, static_cast<uint32_t>(start));
  return kOk;
}

}  // namespace

Status text_write(Call& c) {
  SeqFile& s = seq(c);
  uint8_t m = c.file->open_mode;
  if (!(m == kOpenOutput || m == kOpenExtend || (m == kOpenIo && s.device))) return st('4', '8');
  uint32_t length = record_length_to_write(c);
  std::vector<uint8_t> copy;
  const uint8_t* data = outgoing_record(c, length, copy);
  // The whole line, with its advance bytes, is collected first and appended in one call, so s.end
  // moves once for the complete line.
  std::vector<uint8_t>& out = s.scratch;
  out.clear();
  const Request& r = c.request;
  bool after = r.advance != Advance::kNone && r.advance_after;
  // Line-advancing files put the line feed in front of the text by default; the other text files
  // put it behind.
  if (s.line_advancing) {
    if (after) line_advance(c, out);
    else out.push_back(0x0A);
    encode(data, length, false, false, out);
    if (!s.lf_only) out.push_back(0x0D);
    if (r.advance != Advance::kNone && !after) line_advance(c, out);
  } else {
    if (after) line_advance(c, out);
    encode(data, length, nulls(c, s), tabs(c, s), out);
    if (!s.lf_only) out.push_back(0x0D);
    if (!after) line_advance(c, out);  // a plain WRITE advances one line
  }
  uint64_t address = s.end;
  Status ws = append_bytes(c, out.data(), static_cast<uint32_t>(out.size()));
  if (!succeeded(ws)) return ws;
  if (!c.record_address_input) store_be32(c.fcd.record_address, static_cast<uint32_t>(address));
  return kOk;
}

Status text_read_next(Call& c) {
  SeqFile& s = seq(c);
  OpenFile& file = *c.file;
  uint8_t m = file.open_mode;
  if (m != kOpenInput && m != kOpenIo) return st('4', '7');
  if (s.not_present) {
    file.at_end = true;
    return kAtEnd;
  }
  if (file.at_end) return st('4', '6');
  Status rs = read_line(c);
  // Errors set at_end as well as a real end does, so the next sequential READ gets 4/6.
  if (!succeeded(rs)) {
    file.at_end = true;
    file.has_current = false;
  }
  return rs;
}

Status text_read_at(Call& c) {
  OpenFile& file = *c.file;
  uint8_t m = file.open_mode;
  if (m != kOpenInput && m != kOpenIo) return st('4', '7');
  if (!c.record_address_input) return st9(161);
  if (seq(c).not_present) return st('2', '3');
  // The position moves before the read, so it stays at the requested address if the read fails.
  file.next_position = load_be32(c.fcd.record_address);
  file.at_end = false;
  Status rs = read_line(c);
  return rs == kAtEnd ? st('2', '3') : rs;
}

Status text_rewrite(Call& c) {
  SeqFile& s = seq(c);
  OpenFile& file = *c.file;
  if (file.open_mode != kOpenIo) return st('4', '9');
  if (!after_successful_read(file)) return st('4', '3');
  uint32_t length = record_length_to_write(c);
  std::vector<uint8_t> copy;
  const uint8_t* data = outgoing_record(c, length, copy);
  std::vector<uint8_t> out;
  encode(data, length, nulls(c, s), tabs(c, s), out);
  // The old line's text ends before its line end.
  uint32_t old = file.current_length;
  // The encoded sizes are compared, since the following lines cannot move. With 10 old bytes, a
  // new text of 12 is refused, and one of 7 is padded with three spaces.
  if (out.size() > old) return st('4', '4');
  out.resize(old, ' ');
  if (old == 0) return kOk;
  return s.buffer.overwrite(c.shared().data, file.current_address, out.data(), old);
}

}  // namespace qx::fh::module
