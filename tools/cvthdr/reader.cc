/*
 * Delivers source characters from a block buffer and moves between includers and included files.
 * An include saves the current file with push_source_file, then opens the new one; if that open
 * fails, undo_push_source_file must follow before anything else is read. At the end of an included
 * file next_raw_slow pops the saved entry and refills the buffer from its offset. Open files are
 * held by their handles in the current slot and on the stack.
 */
#include <cstring>

#include "library/byte_stream.h"
#include "runtime/big_endian.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/reader.h"

namespace qx::cvthdr {

namespace {

Reader& r(Context& cx) { return cx.reader; }

// With the file-size flag the routine returns the size in the offset field, big-endian.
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
bool fill_buffer(Context& cx) {
  Reader& rd = r(cx);
  // The caller makes sure that the offset is below the size, so this is at least 1. A file of
  // 25000 bytes is read as 10000, 10000 and 5000.
  uint64_t left = rd.file.size - rd.file.offset;
  uint32_t want = left < kBlockSize ? static_cast<uint32_t>(left) : kBlockSize;
  uint8_t offset[8], count[4];
  store_be64(offset, rd.file.offset);
  store_be32(count, want);
  uint8_t flags = 0;
  if (CBL_READ_FILE(rd.file.handle, offset, count, &flags, rd.buffer) != 0) return false;
  rd.file.offset += want;
  rd.filled = static_cast<int>(want);
  // The position counts from 1, so the buffer is used up when it exceeds the filled length.
  rd.position = 1;
  return true;
}

void close_handle(Context& cx) {
  if (!r(cx).open) return;
  // An entry marked as ended only stands for a level and has no handle to close.
  if (!r(cx).file.ended) CBL_CLOSE_FILE(r(cx).file.handle);
  r(cx).open = 0;
}

}  // namespace

bool open_source_file(Context& cx, const char* name) {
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
  // The reader changes only after the open and the size query have succeeded; a failed open leaves
  // the buffer intact for the undo.
  Reader& rd = r(cx);
  rd.file = file;
  rd.file.offset = 0;
  rd.open = 1;
  rd.filled = 0;
  rd.position = 1;
  rd.at_end = 0;
  rd.pushback_count = 0;
  cx.token.current = '\n';
  cx.token.previous = '\n';
  cx.token.token_class = kTokenEndOfLine;
  cx.filter.previous = '\n';
  cx.filter.string_state = 0;
  return true;
}

void close_source_file(Context& cx) { close_handle(cx); }

void close_all_source_files(Context& cx) {
  close_handle(cx);
  while (r(cx).depth > 0) {
    Reader& rd = r(cx);
    rd.file = rd.stack[--rd.depth];
    rd.open = 1;
    close_handle(cx);
  }
}

bool push_source_file(Context& cx) {
  Reader& rd = r(cx);
  // Files that ended while the directive's line was read count as levels
  // still open below the include.
  int ended = rd.directive_depth > rd.depth ? rd.directive_depth - rd.depth : 0;
  if (rd.depth + ended >= kIncludeDepth) {
    report_message(cx, 13);
    request_stop(cx, kFailedRun);
    return false;
  }
  // Back to the last byte taken from the buffer: the tokenizer's current
  // character, which is read again when the includer goes on.
  SourceFile saved = rd.file;
  // With 100 bytes filled, offset 100 and 20 taken, the position is 21: back is 100 - 21 + 2 = 81
  // and the saved offset 19, that of the 20th byte.
  uint64_t back = static_cast<uint64_t>(rd.filled) - static_cast<uint64_t>(rd.position) + 2;
  saved.offset = rd.file.offset >= back ? rd.file.offset - back : 0;
  if (rd.filled == 0) saved.offset = rd.file.offset;
  rd.undo_depth = rd.depth;
  rd.stack[rd.depth++] = saved;
  // The placeholders keep the include depth as it was when the directive began. Their size is 0,
  // so reading pops each of them at once, with a line feed.
  for (int i = 0; i < ended; ++i) {
    SourceFile gone{};
    gone.ended = 1;
    rd.stack[rd.depth++] = gone;
  }
  rd.undo_file = rd.file;
  rd.undo_filled = rd.filled;
  rd.undo_position = rd.position;
  // The handle now belongs to the stack entry; clearing this flag keeps close_handle from closing
  // it.
  rd.open = 0;
  return true;
}

void undo_push_source_file(Context& cx) {
  Reader& rd = r(cx);
  if (rd.depth == 0) return;
  close_handle(cx);
  rd.depth = rd.undo_depth;
  rd.file = rd.undo_file;
  rd.open = 1;
  rd.filled = rd.undo_filled;
  rd.position = rd.undo_position;
}

int include_depth(Context& cx) { return r(cx).depth; }

uint8_t next_raw_slow(Context& cx) {
  Reader& rd = r(cx);
  if (rd.pushback_count > 0) return rd.pushback[--rd.pushback_count];
  for (;;) {
    if (stopping(cx) || !rd.open) {
      rd.at_end = 1;
      return kEndOfInput;
    }
    if (rd.position <= rd.filled) {
      uint8_t c = rd.buffer[rd.position++ - 1];
      if (c == '\r' && cx.options.os_type == 140) c = '\n';
      return c;
    }
    if (rd.file.offset >= rd.file.size) {
      if (rd.depth == 0) {
        rd.at_end = 1;
        return kEndOfInput;
      }
      close_handle(cx);
      rd.file = rd.stack[--rd.depth];
      rd.open = 1;
      rd.filled = 0;
      rd.position = 1;
      // The line feed ends a last line that has none of its own, so it cannot run into the
      // includer's text.
      return '\n';
    }
    if (!fill_buffer(cx)) {
      report_message(cx, 11);
      // The loop goes round once more and the stop test at its top gives the end of input.
      request_stop(cx, kFailedRun);
    }
  }
}

void take_back(Context& cx, uint8_t c) {
  Reader& rd = r(cx);
  if (rd.pushback_count < 2) rd.pushback[rd.pushback_count++] = c;
}

bool at_end_of_input(Context& cx) { return r(cx).at_end != 0; }

}  // namespace qx::cvthdr
