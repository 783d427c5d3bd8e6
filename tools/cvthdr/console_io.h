// The converter's console: line display, display of a piece of a line,
// line read, key read without echo and the bell.
//
// These go through the standard streams (the console text window of the
// run-time is not used yet). Standard input may be a file or a pipe: keys
// are then the bytes read from it, one at a time.
#pragma once

#include <string>

namespace qx::cvthdr {

// Shows `text` and ends the line.
void display_line(const std::string& text);
// Shows `text` without ending the line.
void display_piece(const std::string& text);
// Reads a line of at most `limit` characters (the rest of a longer line is
// dropped; a carriage return before the line feed too). False at the end
// of the input with nothing read.
bool read_console_line(int limit, std::string* line);
// Reads one key, not echoed: its character code, or -1 at the end of input.
int read_key();
// Sounds the bell.
void ring_bell();

// Test seam: while set, displays go to `*out` and reads come from `*in`
// (consumed from the front) instead of the standard streams.
void redirect_console(std::string* out, std::string* in);

}  // namespace qx::cvthdr
