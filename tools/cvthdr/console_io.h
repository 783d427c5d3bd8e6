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

struct Context;

// Where the console goes: while `out` is set (a test seam), displays (and
// a bell, as "\a") go to `*out`, and while `in` is set console input comes
// from `*in` (consumed from the front). `pending` holds the characters of a
// console line not yet taken as keys (its line end included).
struct ConsoleSeam {
  std::string* out = nullptr;
  std::string* in = nullptr;
  std::string pending;
};

// Shows `text` and ends the line.
void display_line(Context& cx, const std::string& text);
// Shows `text` without ending the line.
void display_piece(Context& cx, const std::string& text);
// Reads a line of at most `limit` characters (the rest of a longer line is
// dropped). False at the end of the input.
bool read_console_line(Context& cx, int limit, std::string* line);
// Reads one key, not echoed: its character (0 for a key without one), a
// line feed for the end of an input line, or -1 at the end of the input.
int read_key(Context& cx);
// Sounds the bell.
void ring_bell(Context& cx);

// Test seam: sets the console's `out` and `in` (null for the real console).
void redirect_console(Context& cx, std::string* out, std::string* in);

}  // namespace qx::cvthdr
