// The block reader: source files read in 10000-byte blocks through the
// byte-stream routines, a stack of up to 10 includers, and a pushback of
// two characters that is delivered before anything is read from the file.
#pragma once

#include <cstdint>

#include "tools/cvthdr/context.h"

namespace qx::cvthdr {

// Opens `name` (up to its first space) read-only, denying writers; takes
// its size and marks the buffer empty. The tokenizer's current character
// becomes a line feed and its token an end of line. False when it cannot
// be opened.
bool open_source_file(Context& cx, const char* name);

// Closes the current source file (when open).
void close_source_file(Context& cx);

// Closes the current file and every includer still open (the end of the
// run, or a stop).
void close_all_source_files(Context& cx);

// Saves the current file before an include: it will go on just after its
// current character once the included file ends. With 10 levels open,
// message 13 and the stop. True when the file was saved.
bool push_source_file(Context& cx);

// Undoes the last push when its included file was not opened: the
// includer becomes current again, exactly where it was.
void undo_push_source_file(Context& cx);

// The include depth (0 for a command-line file).
int include_depth(Context& cx);

// Whether the next raw character is simply the next byte of the buffer:
// nothing taken back, no stop asked for, the file open and a byte left.
inline bool raw_byte_ready(Context& cx) {
  const Reader& rd = cx.reader;
  return rd.pushback_count == 0 && rd.position <= rd.filled && rd.open && !stopping(cx);
}

// That byte, as it is in the buffer (only while raw_byte_ready()).
inline uint8_t peek_raw_byte(Context& cx) { return cx.reader.buffer[cx.reader.position - 1]; }

// Takes that byte (only while raw_byte_ready()).
inline void skip_raw_byte(Context& cx) { ++cx.reader.position; }

// next_raw() out of line, every case.
uint8_t next_raw_slow(Context& cx);

// The next raw character: the pushback first, else the buffer. At the end
// of an included file it closes that file, goes back to the includer and
// gives a line feed; at the end of a command-line file (or once a stop was
// asked for) it gives the end-of-input character and the read status
// becomes "end". A read error gives message 11 and the stop. On system
// type 140 a carriage return from the buffer is a line feed.
inline uint8_t next_raw(Context& cx) {
  // Nearly every character is a plain byte of the buffer: no call for it.
  if (!raw_byte_ready(cx)) return next_raw_slow(cx);
  uint8_t c = peek_raw_byte(cx);
  skip_raw_byte(cx);
  if (c == '\r' && cx.options.os_type == 140) c = '\n';
  return c;
}

// Takes back a character (at most two are held; the last taken back comes
// first).
void take_back(Context& cx, uint8_t c);

// Whether the read status is "end".
bool at_end_of_input(Context& cx);

}  // namespace qx::cvthdr
