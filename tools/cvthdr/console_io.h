// The converter's console: line display, display of a piece of a line,
// line read, key read without echo and the bell, through the run-time's
// console services.
//
// Without a keyboard (standard input is a file or a pipe) a key read takes
// the next character of the console input instead, line by line, and a
// line read takes what is left of a line that keys were taken from.
#pragma once

#include <string>

namespace qx::cvthdr {

// Shows `text` and ends the line.
void display_line(const std::string& text);
// Shows `text` without ending the line.
void display_piece(const std::string& text);
// Reads a line of at most `limit` characters (the rest of a longer line is
// dropped). False at the end of the input.
bool read_console_line(int limit, std::string* line);
// Reads one key, not echoed: its character (0 for a key without one), a
// line feed for the end of an input line, or -1 at the end of the input.
int read_key();
// Sounds the bell.
void ring_bell();

// Test seam: while set, displays (and a bell, as "\a") go to `*out` and
// console input comes from `*in` (consumed from the front).
void redirect_console(std::string* out, std::string* in);

}  // namespace qx::cvthdr
