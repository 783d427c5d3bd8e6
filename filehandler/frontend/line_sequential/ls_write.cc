// Writing lines: trailing spaces dropped, null insertion, tab compression,
// line ends, printer positioning and the 4 KB output buffer.
#include <cstring>
#include <string>

#include "filehandler/frontend/line_sequential/ls_file.h"
#include "filehandler/frontend/line_sequential/ls_handler.h"
#include "filehandler/frontend/line_sequential/ls_text.h"
#include "filehandler/frontend/printer_channels.h"
#include "platform/file.h"
#include "runtime/big_endian.h"

namespace qx::fh::ls {

namespace {

// Puts one record's bytes into the output buffer, writing the buffer out
// whenever it is full. A record that fails leaves nothing of itself behind:
// its bytes still in the buffer are dropped, and on a disk file the bytes
// of it that were written are taken back.
class RecordWriter {
 public:
  explicit RecordWriter(LsFile& file) : file_(file), earlier_(file.out_fill) {}

  void put(uint8_t b) {
    if (file_.out_fill == kBufferSize && !write_out()) return;
    file_.out[file_.out_fill++] = b;
  }
  void put(const uint8_t* bytes, size_t n) {
    while (n > 0) {
      if (file_.out_fill == kBufferSize && !write_out()) return;
      size_t take = kBufferSize - file_.out_fill;
      if (take > n) take = n;
      std::memcpy(file_.out + file_.out_fill, bytes, take);
      file_.out_fill += take;
      bytes += take;
      n -= take;
    }
  }
  bool failed() const { return failed_; }
  platform::OsError error() const { return error_; }

  // After a failure: the buffer keeps only the earlier records' bytes.
  void take_back() {
    file_.out_fill = earlier_;
    if (written_ > 0 && file_.positioned) {
      file_.write_offset -= written_;
      platform::set_end_of_file(file_.handle, file_.write_offset);
      file_.handle_position = -1;
    }
  }

 private:
  bool write_out() {
    if (failed_) return false;
    size_t before = file_.out_fill;
    error_ = flush_pending(file_);
    size_t gone = before - file_.out_fill;
    if (gone > earlier_) {
      written_ += gone - earlier_;
      earlier_ = 0;
    } else {
      earlier_ -= gone;
    }
    failed_ = error_ != platform::kOk;
    return !failed_;
  }

  LsFile& file_;
  size_t earlier_;       // bytes at the buffer's start that belong to earlier records
  uint64_t written_ = 0;  // bytes of this record already written
  bool failed_ = false;
  platform::OsError error_ = platform::kOk;
};

void line_feeds(RecordWriter& w, Fcd* fcd, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) w.put(0x0A);
  set_line_number(fcd, line_number(fcd) + n);
}

void new_page(RecordWriter& w, Fcd* fcd) {
  w.put(0x0C);
  set_line_number(fcd, 1);
}

void to_channel(RecordWriter& w, Fcd* fcd, int k) {
  if (k < 1 || k > 12) {
    new_page(w, fcd);
    return;
  }
  uint32_t target = static_cast<uint32_t>(printer_channel(k));
  uint32_t current = line_number(fcd);
  if (current < target) {
    line_feeds(w, fcd, target - current);
  } else {
    w.put(0x0C);
    for (uint32_t i = 1; i < target; ++i) w.put(0x0A);
  }
  set_line_number(fcd, target);
}

// The positioning of a carriage-control character.
void carriage_control(RecordWriter& w, Fcd* fcd, uint8_t c) {
  if (c == '+') return;
  if (c == '0') return line_feeds(w, fcd, 2);
  if (c == '-') return line_feeds(w, fcd, 3);
  if (c >= '1' && c <= '9') return to_channel(w, fcd, c - '0');
  if (c >= 'A' && c <= 'C') return to_channel(w, fcd, c - 'A' + 10);
  if (c == 'V') return to_channel(w, fcd, 16);
  if (c == 'W') return to_channel(w, fcd, 17);
  line_feeds(w, fcd, 1);
}

// Extend, first write to a non-empty disk file: a file that ends with 0x1A
// loses it.
void drop_end_marker(LsFile& file) {
  file.extend_checked = true;
  if (file.write_offset == 0) return;
  uint8_t last = 0;
  size_t got = 0;
  if (read_at(file, file.write_offset - 1, &last, 1, &got) == platform::kOk && got == 1 &&
      last == 0x1A)
    --file.write_offset;
}

}  // namespace

platform::OsError flush_pending(LsFile& file) {
  if (file.out_fill == 0) return platform::kOk;
  size_t written = 0;
  platform::OsError e =
      file.positioned ? write_at(file, file.write_offset, file.out, file.out_fill, &written)
                      : platform::write_all(file.handle, file.out, file.out_fill, &written);
  if (written > file.out_fill) written = file.out_fill;
  if (file.positioned) {
    file.write_offset += written;
    drop_other_read_ahead(file);
  }
  file.out_fill -= written;
  if (file.out_fill > 0) std::memmove(file.out, file.out + written, file.out_fill);
  if (e == platform::kOk && file.out_fill > 0) e = platform::kErrorDiskFull;
  return e;
}

}  // namespace qx::fh::ls

namespace qx::fh {

bool line_sequential_fast_write(Fcd* fcd) {
  using namespace ls;
  LsFile* file = find_file(fcd);
  if (!file || (file->mode != kOpenOutput && file->mode != kOpenExtend) || file->display_lines)
    return false;
  if (file->mode == kOpenExtend && file->positioned && !file->extend_checked) return false;
  if ((fcd->status_type & kStatusTabCompression) || !fcd->record_area) return false;
  uint32_t capacity = record_capacity(fcd);
  uint32_t length = fcd->recording_mode == 1 ? load_be16(fcd->record_length) : capacity;
  if (length > capacity) return false;
  const uint8_t* text = fcd->record_area;
  size_t n = without_trailing_spaces(text, length);
  if (file->out_fill + n + 2 > kBufferSize) return false;
  if ((fcd->status_type & kStatusNullInsertion) && plain_span(text, n) != n) return false;
  store_be32(fcd->record_address, static_cast<uint32_t>(file->write_offset + file->out_fill));
  uint8_t* to = file->out + file->out_fill;
  std::memcpy(to, text, n);
  to += n;
  if (!(fcd->status_type & kStatusLineFeedOnly)) *to++ = 0x0D;
  *to++ = 0x0A;
  file->out_fill = static_cast<size_t>(to - file->out);
  return true;
}

}  // namespace qx::fh

namespace qx::fh::ls {

Outcome ls_write(uint8_t second, Fcd* fcd) {
  if (second == 243 && line_sequential_fast_write(fcd)) return ok();
  LsFile* file = find_file(fcd);
  if (!file) return state(kStateNotOpenForOutput);
  bool may_write = file->mode == kOpenOutput || file->mode == kOpenExtend ||
                   (file->mode == kOpenIo && file->piped);
  if (!may_write) return state(kStateNotOpenForOutput);

  uint32_t capacity = record_capacity(fcd);
  uint32_t length = capacity;
  if (fcd->recording_mode == 1) {
    length = load_be16(fcd->record_length);
    if (length > capacity) return state(kStateBadLength);
  }
  const uint8_t* text = fcd->record_area;
  if (!text) length = 0;
  uint8_t control = 0;
  if (second == 242 && length > 0) {
    control = text[0];
    ++text;
    --length;
  }
  size_t n = without_trailing_spaces(text, length);

  if (file->mode == kOpenExtend && file->positioned && !file->extend_checked)
    drop_end_marker(*file);
  store_be32(fcd->record_address, static_cast<uint32_t>(file->write_offset + file->out_fill));

  bool nulls = (fcd->status_type & kStatusNullInsertion) != 0;
  bool tabs = (fcd->status_type & kStatusTabCompression) != 0;
  bool line_feed_only = (fcd->status_type & kStatusLineFeedOnly) != 0;
  // Lines shown as the console display shows them: the text and a line
  // feed, nothing encoded.
  if (file->display_lines && second == 243) {
    nulls = tabs = false;
    line_feed_only = true;
  }

  // The usual record: text that needs no encoding and fits in the buffer.
  bool immediate = file->display_lines || file->mode == kOpenIo;
  if (second == 243 && !tabs && file->out_fill + n + 2 <= kBufferSize &&
      (!nulls || plain_span(text, n) == n)) {
    uint8_t* to = file->out + file->out_fill;
    std::memcpy(to, text, n);
    to += n;
    if (!line_feed_only) *to++ = 0x0D;
    *to++ = 0x0A;
    file->out_fill = static_cast<size_t>(to - file->out);
  } else {
    RecordWriter w(*file);
    uint32_t lines = load_be16(fcd->key_or_lines);
    // Positioning that comes first.
    switch (second) {
      case 226: line_feeds(w, fcd, lines); break;
      case 228: w.put(0x0B); break;
      case 230: new_page(w, fcd); break;
      case 237: to_channel(w, fcd, static_cast<int>(lines)); break;
      case 242: carriage_control(w, fcd, control); break;
      default: break;
    }
    encode_text(text, n, nulls, tabs, [&w](const uint8_t* p, size_t k) { w.put(p, k); });
    if (second == 243) {
      if (!line_feed_only) w.put(0x0D);
      w.put(0x0A);
    } else {
      w.put(0x0D);
    }
    // Positioning that comes after.
    switch (second) {
      case 225: line_feeds(w, fcd, lines); break;
      case 227: w.put(0x0B); break;
      case 229: new_page(w, fcd); break;
      case 236: to_channel(w, fcd, static_cast<int>(lines)); break;
      default: break;
    }
    if (w.failed()) {
      w.take_back();
      return os_failure(w.error());
    }
  }
  // Console lines, standard output shown as the console shows it and I-O
  // files go out at once, in the order written.
  if (immediate) {
    if (platform::OsError e = flush_pending(*file)) {
      file->out_fill = 0;
      return os_failure(e);
    }
  }
  return ok();
}

}  // namespace qx::fh::ls
