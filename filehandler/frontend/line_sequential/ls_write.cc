// Writing lines: trailing spaces dropped, null insertion, tab compression,
// line ends, printer positioning and the 4 KB output buffer.
#include <cstring>
#include <string>

#include "filehandler/frontend/line_sequential/ls_file.h"
#include "filehandler/frontend/printer_channels.h"
#include "platform/file.h"
#include "runtime/big_endian.h"

namespace qx::fh::ls {

namespace {

// Puts bytes into the output, writing the buffer out when it would overflow.
class LineWriter {
 public:
  LineWriter(LsFile& file) : file_(file) {}

  void put(uint8_t b) {
    if (failed_) return;
    if (file_.pending.size() >= kBufferSize && !flush_pending(file_, &err_)) failed_ = true;
    file_.pending.push_back(b);
  }
  // The same bytes as put() one by one, in pieces up to the buffer's end.
  void put(const uint8_t* bytes, size_t n) {
    while (n > 0 && !failed_) {
      if (file_.pending.size() >= kBufferSize && !flush_pending(file_, &err_)) {
        failed_ = true;
        return;
      }
      size_t room = kBufferSize - file_.pending.size();
      size_t take = n < room ? n : room;
      file_.pending.insert(file_.pending.end(), bytes, bytes + take);
      bytes += take;
      n -= take;
    }
  }
  bool failed() const { return failed_; }
  uint32_t error() const { return err_; }

 private:
  LsFile& file_;
  bool failed_ = false;
  uint32_t err_ = 0;
};

void line_feeds(LineWriter& w, Fcd* fcd, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) w.put(0x0A);
  set_line_number(fcd, line_number(fcd) + n);
}

void new_page(LineWriter& w, Fcd* fcd) {
  w.put(0x0C);
  set_line_number(fcd, 1);
}

void to_channel(LineWriter& w, Fcd* fcd, int k) {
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
void carriage_control(LineWriter& w, Fcd* fcd, uint8_t c) {
  if (c == '+') return;
  if (c == '0') return line_feeds(w, fcd, 2);
  if (c == '-') return line_feeds(w, fcd, 3);
  if (c >= '1' && c <= '9') return to_channel(w, fcd, c - '0');
  if (c >= 'A' && c <= 'C') return to_channel(w, fcd, c - 'A' + 10);
  if (c == 'V') return to_channel(w, fcd, 16);
  if (c == 'W') return to_channel(w, fcd, 17);
  line_feeds(w, fcd, 1);
}

// The line's text as it goes to the file. Runs of bytes that need no
// change are put whole.
void encode(LineWriter& w, const uint8_t* text, size_t n, bool nulls, bool tabs) {
  if (!tabs) {
    size_t run = 0;
    if (nulls) {
      for (size_t i = 0; i < n; ++i) {
        // Four bytes at a time while none of them is below 0x20.
        while (i + 4 <= n) {
          uint32_t four;
          std::memcpy(&four, text + i, 4);
          if ((four - 0x20202020u) & ~four & 0x80808080u) break;
          i += 4;
        }
        if (i >= n) break;
        if (text[i] >= 0x20) continue;
        w.put(text + run, i - run);
        w.put(0x00);
        run = i;
      }
    }
    return w.put(text + run, n - run);
  }
  size_t run = 0;
  for (size_t i = 0; i < n;) {
    uint8_t c = text[i];
    if (tabs && c == ' ') {
      size_t stop = (i / 8 + 1) * 8;
      size_t j = i;
      while (j < n && j < stop && text[j] == ' ') ++j;
      if (j == stop && j - i >= 2) {
        w.put(text + run, i - run);
        w.put(0x09);
        i = run = j;
        continue;
      }
      ++i;
      continue;
    }
    if (nulls && c < 0x20) {
      w.put(text + run, i - run);
      w.put(0x00);
      run = i;  // the byte itself starts the next run
    }
    ++i;
  }
  w.put(text + run, n - run);
}

}  // namespace

bool flush_pending(LsFile& file, uint32_t* err) {
  if (file.pending.empty()) return true;
  size_t written = 0;
  platform::OsError e =
      file.positioned
          ? platform::write_file_at(file.handle, file.write_offset, file.pending.data(),
                                    file.pending.size(), &written)
          : platform::write_all(file.handle, file.pending.data(), file.pending.size(), &written);
  file.write_offset += written;
  file.pending.erase(file.pending.begin(), file.pending.begin() + static_cast<long>(written));
  if (e == platform::kOk && !file.pending.empty()) e = platform::kErrorDiskFull;
  if (e != platform::kOk) {
    *err = e;
    return false;
  }
  return true;
}

// Lines shown through the console display; the console layer may replace it.
static void console_display(LsFile& file, const uint8_t* text, size_t n) {
  std::string line(reinterpret_cast<const char*>(text), n);
  line += '\n';
  platform::write_all(file.handle, line.data(), line.size());
}

Outcome ls_write(uint8_t second, Fcd* fcd) {
  LsFile* file = find_file(fcd);
  if (!file) return state(kStateNotOpenForOutput);
  bool may_write = file->mode == kOpenOutput || file->mode == kOpenExtend ||
                   (file->mode == kOpenIo && file->piped);
  if (!may_write) return state(kStateNotOpenForOutput);

  uint32_t length = fcd->recording_mode == 1 ? load_be16(fcd->record_length)
                                             : record_capacity(fcd);
  const uint8_t* text = fcd->record_area;
  if (!text) length = 0;
  bool carriage = second == 242;
  uint8_t control = 0;
  if (carriage && length > 0) {
    control = text[0];
    ++text;
    --length;
  }
  // Trailing spaces, four at a time while there are that many.
  while (length >= 4) {
    uint32_t four;
    std::memcpy(&four, text + length - 4, 4);
    if (four != 0x20202020u) break;
    length -= 4;
  }
  while (length > 0 && text[length - 1] == ' ') --length;

  // Extend: a file that ends with 0x1A loses it.
  if (file->mode == kOpenExtend && file->positioned && !file->extend_checked) {
    file->extend_checked = true;
    if (file->write_offset > 0) {
      uint8_t last = 0;
      size_t got = 0;
      if (platform::read_file_at(file->handle, file->write_offset - 1, &last, 1, &got) ==
              platform::kOk &&
          got == 1 && last == 0x1A)
        --file->write_offset;
    }
  }

  store_be32(fcd->record_address,
             static_cast<uint32_t>(file->write_offset + file->pending.size()));

  bool console = (file->flags & kFlagConsole) || file->standard_output_display;
  if (console && second == 243) {
    console_display(*file, text, length);
    return ok();
  }

  LineWriter w(*file);
  uint32_t n = load_be16(fcd->key_or_lines);
  // Positioning that comes first.
  switch (second) {
    case 226: line_feeds(w, fcd, n); break;
    case 228: w.put(0x0B); break;
    case 230: new_page(w, fcd); break;
    case 237: to_channel(w, fcd, static_cast<int>(n)); break;
    case 242: carriage_control(w, fcd, control); break;
    default: break;
  }
  encode(w, text, length, (fcd->status_type & kStatusNullInsertion) != 0,
         (fcd->status_type & kStatusTabCompression) != 0);
  if (second == 243) {
    if (!(fcd->status_type & kStatusLineFeedOnly)) w.put(0x0D);
    w.put(0x0A);
  } else {
    w.put(0x0D);
  }
  // Positioning that comes after.
  switch (second) {
    case 225: line_feeds(w, fcd, n); break;
    case 227: w.put(0x0B); break;
    case 229: new_page(w, fcd); break;
    case 236: to_channel(w, fcd, static_cast<int>(n)); break;
    default: break;
  }
  if (w.failed()) return os_failure(w.error());
  if (file->mode == kOpenIo) {
    uint32_t err = 0;
    if (!flush_pending(*file, &err)) return os_failure(err);
  }
  return ok();
}

}  // namespace qx::fh::ls
