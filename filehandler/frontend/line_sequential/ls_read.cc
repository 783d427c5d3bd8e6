// Reading lines: the read-ahead buffer, tabs, null insertion, 0x1A, long
// lines in pieces, the pending command line, positioned reads and REWRITE.
#include <cstring>

#include "filehandler/frontend/line_sequential/ls_file.h"
#include "platform/file.h"
#include "runtime/big_endian.h"
#include "runtime/command_line.h"

namespace qx::fh::ls {

namespace {

// The byte at `offset`, refilling the read-ahead buffer as needed. False at
// the end of the data; `*err` is set on a read failure.
bool byte_at(LsFile& file, uint64_t offset, uint8_t* out, uint32_t* err) {
  if (offset < file.buffer_offset || offset >= file.buffer_offset + file.ahead.size()) {
    if (file.positioned || offset < file.buffer_offset) {
      file.ahead.resize(kBufferSize);
      size_t got = 0;
      platform::OsError e =
          file.positioned
              ? platform::read_file_at(file.handle, offset, file.ahead.data(), kBufferSize, &got)
              : platform::read_some(file.handle, file.ahead.data(), kBufferSize, &got);
      file.ahead.resize(got);
      file.buffer_offset = offset;
      if (e != platform::kOk) {
        *err = e;
        return false;
      }
    } else {
      // A stream: what was read ahead is gone once consumed.
      file.buffer_offset += file.ahead.size();
      file.ahead.resize(kBufferSize);
      size_t got = 0;
      platform::OsError e = platform::read_some(file.handle, file.ahead.data(), kBufferSize, &got);
      file.ahead.resize(got);
      if (e != platform::kOk) {
        *err = e;
        return false;
      }
    }
    if (offset >= file.buffer_offset + file.ahead.size()) return false;
  }
  *out = file.ahead[offset - file.buffer_offset];
  return true;
}

struct Line {
  uint32_t placed = 0;    // characters stored in the record area
  uint64_t start = 0;     // offset of the line's first byte
  uint64_t next = 0;      // offset after the bytes it took
  uint32_t text_bytes = 0;  // bytes before its line end
};

// Reads one record's worth of a line starting at `offset`.
Outcome read_line_at(LsFile& file, Fcd* fcd, uint64_t offset, Line* line) {
  uint32_t capacity = record_capacity(fcd);
  uint8_t* area = fcd->record_area;
  bool nulls = (fcd->status_type & kStatusNullInsertion) != 0;
  line->start = offset;
  uint64_t at = offset;
  uint32_t placed = 0;
  bool any = false;
  bool ended = false;
  uint32_t err = 0;
  uint8_t c = 0;
  uint8_t prev = 0;
  while (placed < capacity) {
    prev = c;
    if (!byte_at(file, at, &c, &err)) break;
    if (c == 0x1A) {
      file.end_marker = true;
      break;
    }
    any = true;
    ++at;
    if (c == 0x0A) {
      ended = true;
      break;
    }
    if (c == 0x0D) continue;
    if (c == 0x00 && nulls) {
      if (!byte_at(file, at, &c, &err)) break;
      ++at;
      area[placed++] = c;
      continue;
    }
    if (c == 0x09) {
      uint32_t stop = (placed / 8 + 1) * 8;
      while (placed < stop && placed < capacity) area[placed++] = ' ';
      continue;
    }
    area[placed++] = c;
  }
  if (err) return os_failure(err);
  line->text_bytes =
      static_cast<uint32_t>(at - offset) - (ended ? (prev == 0x0D ? 2 : 1) : 0);
  if (!ended && placed == capacity) {
    // The area is full: a line end right here belongs to this record.
    if (byte_at(file, at, &c, &err) && c == 0x0D) {
      uint8_t d = 0;
      if (byte_at(file, at + 1, &d, &err) && d == 0x0A) at += 2;
    } else if (!err && byte_at(file, at, &c, &err) && c == 0x0A) {
      ++at;
    }
  }
  if (!any) return state(kStateAtEnd);
  std::memset(area + placed, ' ', capacity - placed);
  line->placed = placed;
  line->next = at;
  return ok();
}

void report_line(LsFile& file, Fcd* fcd, const Line& line) {
  if (fcd->recording_mode == 1) store_be16(fcd->record_length, static_cast<uint16_t>(line.placed));
  if (!(file.flags & (kFlagConsole | kFlagPipe))) {
    store_be32(fcd->relative_key, static_cast<uint32_t>(line.next - line.start));
    store_be32(fcd->record_address, static_cast<uint32_t>(line.start));
  }
  file.have_last = true;
  file.last_offset = line.start;
  file.last_text = line.text_bytes;
}

}  // namespace

Outcome ls_read(uint8_t second, Fcd* fcd) {
  LsFile* file = find_file(fcd);
  if (!file || (file->mode != kOpenInput && file->mode != kOpenIo && file->mode != 8))
    return state(kStateNotOpenForInput);
  if (file->not_present) return state(kStateAtEnd);
  file->have_last = false;
  uint32_t capacity = record_capacity(fcd);

  if (file->slot == 0 && (second == 141 || second == 216 || second == 217 || second == 245)) {
    int32_t taken = rt::take_pending_command_line(fcd->record_area, capacity);
    if (taken >= 0) {
      if (fcd->recording_mode == 1) store_be16(fcd->record_length, static_cast<uint16_t>(taken));
      return ok();
    }
  }

  uint64_t offset = file->read_offset;
  bool sequential = true;
  switch (second) {
    case 201:
    case 246:
      offset = load_be32(fcd->record_address);
      sequential = false;
      break;
    case 202: {
      offset = load_be32(fcd->record_address) + load_be32(fcd->relative_key);
      sequential = false;
      break;
    }
    case 204:
      offset = 0;
      sequential = false;
      break;
    case 205: {
      uint64_t size = 0;
      platform::file_size(file->handle, &size);
      uint64_t back = capacity + ((fcd->status_type & kStatusLineFeedOnly) ? 1 : 2);
      offset = size > back ? size - back : 0;
      sequential = false;
      break;
    }
    default:
      break;
  }
  if (!sequential && !file->positioned) return error(161);
  if (sequential && file->end_marker) return state(kStateAtEnd);
  bool saved_marker = file->end_marker;
  Line line;
  Outcome o = read_line_at(*file, fcd, offset, &line);
  if (!sequential) file->end_marker = saved_marker;
  if (o.state != kStateOk) return o;
  if (sequential) {
    file->read_offset = line.next;
    store_be32(fcd->ls_read_position, static_cast<uint32_t>(line.next));
  }
  report_line(*file, fcd, line);
  return ok();
}

Outcome ls_rewrite(Fcd* fcd) {
  LsFile* file = find_file(fcd);
  if (!file || file->mode != kOpenIo) return state(kStateNotOpenForIo);
  if (!file->have_last || !file->positioned) return state(kStateNoCurrentRecord);
  uint32_t length = fcd->recording_mode == 1 ? load_be16(fcd->record_length)
                                             : record_capacity(fcd);
  const uint8_t* text = fcd->record_area;
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length > file->last_text) return state(kStateBadLength);
  std::vector<uint8_t> bytes(text, text + length);
  bytes.resize(file->last_text, ' ');
  size_t written = 0;
  platform::OsError e =
      platform::write_file_at(file->handle, file->last_offset, bytes.data(), bytes.size(), &written);
  if (e != platform::kOk) return os_failure(e);
  // The read-ahead buffer may hold the old bytes.
  file->ahead.clear();
  file->buffer_offset = 0;
  return ok();
}

}  // namespace qx::fh::ls
