// The console services that other parts of the system call directly: line
// display and line read (through the line hooks), a key read without echo
// and the bell. Each goes through the installed screen-operation table, or
// the console's own when none is installed (before start-up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::con {

// Writes `text` followed by a line feed. 0, or -1 when the write failed.
int32_t display_line(const std::string& text);
// Writes `text` as it is.
int32_t display_text(const char* text, size_t length);

// Reads one line into `area` of `length` bytes: the count kept (the rest
// of a longer line is dropped), -1 at the end of input, -2 on an error.
int32_t read_line(char* area, size_t length);

// Waits for a key and returns its value (code << 8 | character) without
// showing it; -1 when there is no keyboard or its input ended.
int32_t read_key_no_echo();

// Sounds the bell. 0.
int32_t sound_bell();

}  // namespace qx::con
