#include "tools/cvthdr/reader.h"

#include <cstring>

#include "library/byte_stream.h"
#include "runtime/big_endian.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

namespace {

Reader& r() { return g.reader; }

bool read_size(SourceFile* file) {
  uint8_t offset[8] = {};
  uint8_t count[4] = {};
  uint8_t flags = lib::kReadFileSize;
  uint8_t unused = 0;
  if (CBL_READ_FILE(file->handle, offset, count, &flags, &unused) != 0) return false;
  file->size = load_be64(offset);
  return true;
}

// Fills the buffer from the current offset; false after a read error.
bool fill_buffer() {
  Reader& rd = r();
  uint64_t left = rd.file.size - rd.file.offset;
  uint32_t want = left < kBlockSize ? static_cast<uint32_t>(left) : kBlockSize;
  uint8_t offset[8], count[4];
  store_be64(offset, rd.file.offset);
  store_be32(count, want);
  uint8_t flags = 0;
  if (CBL_READ_FILE(rd.file.handle, offset, count, &flags, rd.buffer) != 0) return false;
  rd.file.offset += want;
  rd.filled = static_cast<int>(want);
  rd.position = 1;
  return true;
}

void close_handle() {
  if (!r().open) return;
  CBL_CLOSE_FILE(r().file.handle);
  r().open = 0;
}

}  // namespace

bool open_source_file(const char* name) {
  char path[kNameLength + 1];
  int n = 0;
  while (n < kNameLength && name[n] != ' ' && name[n] != '\0') {
    path[n] = name[n];
    ++n;
  }
  path[n] = '\0';
  uint8_t access = lib::kByteStreamRead, deny = 1, device = lib::kDeviceDisk;
  SourceFile file{};
  if (CBL_OPEN_FILE(path, &access, &deny, &device, file.handle) != 0) return false;
  if (!read_size(&file)) {
    CBL_CLOSE_FILE(file.handle);
    return false;
  }
  Reader& rd = r();
  rd.file = file;
  rd.file.offset = 0;
  rd.open = 1;
  rd.filled = 0;
  rd.position = 1;
  rd.at_end = 0;
  rd.pushback_count = 0;
  g.token.current = '\n';
  g.token.previous = '\n';
  g.token.token_class = kTokenEndOfLine;
  g.filter.previous = '\n';
  g.filter.string_state = 0;
  return true;
}

void close_source_file() { close_handle(); }

void close_all_source_files() {
  close_handle();
  while (r().depth > 0) {
    Reader& rd = r();
    rd.file = rd.stack[--rd.depth];
    rd.open = 1;
    close_handle();
  }
}

bool push_source_file() {
  Reader& rd = r();
  if (rd.depth >= kIncludeDepth) {
    report_message(13);
    request_stop(kFailedRun);
    return false;
  }
  // Back to the last byte taken from the buffer: the tokenizer's current
  // character, which is read again when the includer goes on.
  SourceFile saved = rd.file;
  uint64_t back = static_cast<uint64_t>(rd.filled) - static_cast<uint64_t>(rd.position) + 2;
  saved.offset = rd.file.offset >= back ? rd.file.offset - back : 0;
  if (rd.filled == 0) saved.offset = rd.file.offset;
  rd.stack[rd.depth++] = saved;
  rd.undo_file = rd.file;
  rd.undo_filled = rd.filled;
  rd.undo_position = rd.position;
  rd.open = 0;
  return true;
}

void undo_push_source_file() {
  Reader& rd = r();
  if (rd.depth == 0) return;
  close_handle();
  --rd.depth;
  rd.file = rd.undo_file;
  rd.open = 1;
  rd.filled = rd.undo_filled;
  rd.position = rd.undo_position;
}

int include_depth() { return r().depth; }

uint8_t next_raw_slow() {
  Reader& rd = r();
  if (rd.pushback_count > 0) return rd.pushback[--rd.pushback_count];
  for (;;) {
    if (stopping() || !rd.open) {
      rd.at_end = 1;
      return kEndOfInput;
    }
    if (rd.position <= rd.filled) {
      uint8_t c = rd.buffer[rd.position++ - 1];
      if (c == '\r' && g.options.os_type == 140) c = '\n';
      return c;
    }
    if (rd.file.offset >= rd.file.size) {
      if (rd.depth == 0) {
        rd.at_end = 1;
        return kEndOfInput;
      }
      close_handle();
      rd.file = rd.stack[--rd.depth];
      rd.open = 1;
      rd.filled = 0;
      rd.position = 1;
      return '\n';
    }
    if (!fill_buffer()) {
      report_message(11);
      request_stop(kFailedRun);
    }
  }
}

void take_back(uint8_t c) {
  Reader& rd = r();
  if (rd.pushback_count < 2) rd.pushback[rd.pushback_count++] = c;
}

bool at_end_of_input() { return r().at_end != 0; }

}  // namespace qx::cvthdr
