// Reading lines: the read-ahead buffer, tabs, null insertion, 0x1A, long
// lines in pieces, the pending command line, positioned reads and REWRITE.
#include <cstring>
#include <vector>

#include "filehandler/frontend/line_sequential/ls_file.h"
#include "filehandler/frontend/line_sequential/ls_handler.h"
#include "filehandler/frontend/line_sequential/ls_text.h"
#include "platform/file.h"
#include "runtime/big_endian.h"
#include "runtime/command_line.h"

namespace qx::fh::ls {

namespace {

// Reads ahead from `offset` (see available()).
size_t refill(LsFile& file, uint64_t offset, const uint8_t** bytes, uint32_t* err) {
  size_t got = 0;
  platform::OsError e;
  if (file.positioned) {
    e = read_at(file, offset, file.in, kBufferSize, &got);
    file.buffer_offset = offset;
  } else {
    // A stream: what was read ahead is gone once consumed.
    platform::Handle from = file.read_handle != platform::kNoHandle ? file.read_handle : file.handle;
    e = platform::read_some(from, file.in, kBufferSize, &got);
    file.buffer_offset += file.in_size;
  }
  file.in_size = e == platform::kOk ? got : 0;
  if (e != platform::kOk) {
    *err = e;
    return 0;
  }
  if (offset < file.buffer_offset || offset >= file.buffer_offset + file.in_size) return 0;
  size_t at = static_cast<size_t>(offset - file.buffer_offset);
  *bytes = file.in + at;
  return file.in_size - at;
}

// Makes the bytes from `offset` on available in the read-ahead buffer and
// returns how many there are there (0 at the end of the data, or with
// `*err` set on a read failure); `*bytes` points at the first.
inline size_t available(LsFile& file, uint64_t offset, const uint8_t** bytes, uint32_t* err) {
  if (offset < file.buffer_offset || offset >= file.buffer_offset + file.in_size)
    return refill(file, offset, bytes, err);
  size_t at = static_cast<size_t>(offset - file.buffer_offset);
  *bytes = file.in + at;
  return file.in_size - at;
}

// The byte at `offset`, or -1 at the end of the data (or on a failure).
int byte_at(LsFile& file, uint64_t offset, uint32_t* err) {
  const uint8_t* p = nullptr;
  return available(file, offset, &p, err) ? *p : -1;
}

struct Line {
  uint32_t placed = 0;    // characters stored in the record area
  uint64_t start = 0;     // offset of the line's first byte
  uint64_t next = 0;      // offset after the bytes it took
  uint32_t text_bytes = 0;  // bytes before its line end
};

// The usual line: all of it in the read-ahead buffer, plain text that fits
// the record area, then CR LF or LF. False when the line is any other (the
// record area may have been written then).
inline bool read_plain_line(LsFile& file, uint8_t* area, uint32_t capacity, uint64_t offset,
                            Line* line) {
  if (offset < file.buffer_offset || offset >= file.buffer_offset + file.in_size) return false;
  size_t at = static_cast<size_t>(offset - file.buffer_offset);
  const uint8_t* p = file.in + at;
  size_t avail = file.in_size - at;
  size_t span = copy_plain(p, avail, area, capacity);
  if (span >= avail || span > capacity) return false;
  size_t end;  // bytes of the line end
  if (p[span] == 0x0A)
    end = 1;
  else if (p[span] == 0x0D && span + 1 < avail && p[span + 1] == 0x0A)
    end = 2;
  else
    return false;
  line->placed = static_cast<uint32_t>(span);
  line->start = offset;
  line->next = offset + span + end;
  line->text_bytes = static_cast<uint32_t>(span);
  return true;
}

// Reads one record's worth of a line starting at `offset`. Runs of plain
// text are copied whole; only control bytes are looked at one by one.
Outcome read_line_at(LsFile& file, Fcd* fcd, uint64_t offset, Line* line) {
  uint32_t capacity = record_capacity(fcd);
  uint8_t* area = fcd->record_area;
  if (read_plain_line(file, area, capacity, offset, line)) return ok();
  bool nulls = (fcd->status_type & kStatusNullInsertion) != 0;
  line->start = offset;
  uint64_t at = offset;
  uint32_t placed = 0;
  bool any = false, ended = false, after_cr = false;
  uint32_t err = 0;
  while (placed < capacity) {
    const uint8_t* p = nullptr;
    size_t avail = available(file, at, &p, &err);
    if (avail == 0) break;
    size_t room = capacity - placed;
    size_t span = plain_span(p, avail < room ? avail : room);
    if (span > 0) {
      std::memcpy(area + placed, p, span);
      placed += static_cast<uint32_t>(span);
      at += span;
      any = true;
      after_cr = false;
      if (span == avail || placed == capacity) continue;
    }
    uint8_t c = p[span];
    if (c == 0x0D && span + 1 < avail && p[span + 1] == 0x0A) {  // the usual line end
      at += 2;
      any = ended = after_cr = true;
      break;
    }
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
    if (c == 0x0D) {
      after_cr = true;
      continue;
    }
    after_cr = false;
    if (c == 0x00 && nulls) {
      int literal = byte_at(file, at, &err);
      if (literal < 0) break;
      ++at;
      area[placed++] = static_cast<uint8_t>(literal);
    } else if (c == 0x09) {
      uint32_t stop = (placed / 8 + 1) * 8;
      if (stop > capacity) stop = capacity;
      std::memset(area + placed, ' ', stop - placed);
      placed = stop;
    } else {
      area[placed++] = c;
    }
  }
  if (err) return os_failure(err);
  line->text_bytes = static_cast<uint32_t>(at - offset) - (ended ? (after_cr ? 2 : 1) : 0);
  if (!ended && placed == capacity) {
    if (file.flags & kFlagConsole) {
      // One console read takes one typed line: the rest of it is dropped.
      int c;
      while ((c = byte_at(file, at, &err)) >= 0) {
        ++at;
        if (c == 0x0A) break;
      }
    } else if (byte_at(file, at, &err) == 0x0D) {
      // The area is full: a line end right here belongs to this record.
      if (byte_at(file, at + 1, &err) == 0x0A) at += 2;
    } else if (!err && byte_at(file, at, &err) == 0x0A) {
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

}  // namespace qx::fh::ls

namespace qx::fh {

bool line_sequential_fast_read_next(Fcd* fcd) {
  using namespace ls;
  LsFile* file = find_file(fcd);
  if (!file || (file->mode != kOpenInput && file->mode != kOpenIo) || file->standard == 0 ||
      file->not_present || file->end_marker || !fcd->record_area)
    return false;
  Line line;
  if (!read_plain_line(*file, fcd->record_area, record_capacity(fcd), file->read_offset, &line))
    return false;
  file->read_offset = line.next;
  show_read_position(*file, fcd, line.next);
  report_line(*file, fcd, line);
  return true;
}

}  // namespace qx::fh

namespace qx::fh::ls {

Outcome ls_read(uint8_t second, Fcd* fcd) {
  LsFile* file = find_file(fcd);
  if (!file || (file->mode != kOpenInput && file->mode != kOpenIo && file->mode != 8))
    return state(kStateNotOpenForInput);
  if (file->not_present) return state(kStateAtEnd);
  file->have_last = false;
  uint32_t capacity = record_capacity(fcd);

  bool read_next = second == op_second(kOpReadNextNoLock) ||
                   second == op_second(kOpReadNextWithLock) ||
                   second == op_second(kOpReadNextWithLock2) || second == op_second(kOpReadNext);
  if (file->standard == 0 && read_next) {
    int32_t taken = rt::take_pending_command_line(fcd->record_area, capacity);
    if (taken >= 0) {
      if (fcd->recording_mode == 1) store_be16(fcd->record_length, static_cast<uint16_t>(taken));
      return ok();
    }
  }

  uint64_t offset = file->read_offset;
  bool sequential = true;
  switch (second) {
    case op_second(kOpReadDirect):
    case op_second(kOpReadRandom):
      offset = load_be32(fcd->record_address);
      sequential = false;
      break;
    case op_second(kOpStepNext): {
      offset = load_be32(fcd->record_address) + load_be32(fcd->relative_key);
      sequential = false;
      break;
    }
    case op_second(kOpStepFirst):
      offset = 0;
      sequential = false;
      break;
    case op_second(kOpStepLast): {
      uint64_t size = 0;
      if (platform::OsError e = platform::file_size(file->handle, &size)) return os_failure(e);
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
    show_read_position(*file, fcd, line.next);
  }
  report_line(*file, fcd, line);
  return ok();
}

Outcome ls_rewrite(Fcd* fcd) {
  LsFile* file = find_file(fcd);
  if (!file || file->mode != kOpenIo) return state(kStateNotOpenForIo);
  if (!file->have_last || !file->positioned) return state(kStateNoCurrentRecord);
  uint32_t capacity = record_capacity(fcd);
  uint32_t length = capacity;
  if (fcd->recording_mode == 1) {
    length = load_be16(fcd->record_length);
    if (length > capacity) return state(kStateBadLength);
  }
  const uint8_t* text = fcd->record_area;
  size_t n = text ? without_trailing_spaces(text, length) : 0;
  // The line as WRITE puts it, padded with spaces to the old line's length.
  std::vector<uint8_t> bytes;
  bytes.reserve(file->last_text);
  encode_text(text, n, (fcd->status_type & kStatusNullInsertion) != 0,
              (fcd->status_type & kStatusTabCompression) != 0,
              [&bytes](const uint8_t* p, size_t k) { bytes.insert(bytes.end(), p, p + k); });
  if (bytes.size() > file->last_text) return state(kStateBadLength);
  bytes.resize(file->last_text, ' ');
  size_t written = 0;
  platform::OsError e = write_at(*file, file->last_offset, bytes.data(), bytes.size(), &written);
  // This handle's read-ahead, and any other handle's, may hold the old bytes.
  file->in_size = 0;
  file->buffer_offset = 0;
  drop_other_read_ahead(*file);
  if (e != platform::kOk) return os_failure(e);
  return ok();
}

}  // namespace qx::fh::ls
