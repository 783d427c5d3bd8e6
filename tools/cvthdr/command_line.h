// Reading and scanning the command line: option groups after "-" (and "/"
// outside the UNIX family), "&" continuation lines, input file names.
#pragma once

namespace qx::cvthdr {

struct Context;

// Reads the command line (1000 characters, space-padded) through the
// argument services; true when it holds anything but spaces.
bool read_command_line(Context& cx);

// True when characters 994-998 are not all spaces (message 74).
bool command_line_too_long(Context& cx);

// Scans the command line from its first character to the end: option
// groups, continuation lines (message 77, then a new line of up to 1000
// characters from the console, scanned from its start) and input names.
// An unknown option letter gives message 40, the help text and the stop.
void scan_command_line(Context& cx);

}  // namespace qx::cvthdr
