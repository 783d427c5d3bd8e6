// The command line: captured once at start-up, then served to programs
// through the argument services (ACCEPT/DISPLAY of ARGUMENT-NUMBER,
// ARGUMENT-VALUE and COMMAND-LINE).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::rt {

constexpr uint8_t kExceptionSet = 128;

// Splits `line` as the capture does and applies a leading switch group.
// Used by the start-up capture with the process command line; exposed so
// that the splitting rules can be tested on their own. Raises run-time
// error 155 for a "(" after the program name without a ")" behind it.
void capture_command_line(const std::string& line);

// Entry 0 is the program name; a switch group is not in it.
const std::vector<char*>& argument_vector();

// The argument mode: 0 the program name counts as argument 1, 1 arguments
// start after it, 2 arguments are the words of the command-line area.
uint8_t argument_mode();
void set_argument_mode(uint8_t mode);

// ACCEPT ... FROM ARGUMENT-NUMBER: decimal digits right-aligned with leading
// zeros (digits that do not fit are dropped).
void accept_argument_number(uint8_t* field, uint32_t length, uint8_t* exception);
// The same count as a 4-byte big-endian binary value.
void accept_argument_number_binary(uint8_t* field, uint8_t* exception);
// ACCEPT ... FROM ARGUMENT-VALUE: the next argument, padded with spaces.
void accept_argument_value(uint8_t* field, uint32_t length, uint8_t* exception);
// DISPLAY ... UPON ARGUMENT-NUMBER: the index of the next ARGUMENT-VALUE,
// from the last four digits of a numeric display item.
void display_argument_number(const uint8_t* item, uint32_t length);
// ACCEPT ... FROM COMMAND-LINE: the area, padded with spaces.
void accept_command_line(uint8_t* field, uint32_t length);
// DISPLAY ... UPON COMMAND-LINE: replaces the area (at most 256
// characters; a negative length counts as 0).
void display_command_line(const uint8_t* item, int32_t length);

// The command-line area's text, and its replacement (as the
// command-line-interface service does; sets the pending flag).
const std::string& command_line_area();
void replace_command_line_area(const std::string& text);

// For a line-sequential read from standard input: when the area is pending
// and holds a non-space, copies it into `record` (padded with spaces),
// empties it and returns the number of characters taken; else -1.
int32_t take_pending_command_line(uint8_t* record, uint32_t length);

}  // namespace qx::rt
