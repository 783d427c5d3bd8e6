// Environment access for programs: reading a variable through the
// run-time's environment snapshot, and setting one.
#pragma once

#include <cstdint>

extern "C" {
// Reads the variable named by `name` (up to the first space or NUL, at most
// 260 characters; looked up in upper case) into `value`, `length` bytes
// filled with spaces behind the text. 0 when it is set, 1 when it is not
// (the field is then all spaces).
int32_t qX_GET_ENV(const char* name, char* value, uint32_t length);

// Sets a variable from `length` bytes of "name=value" (trailing spaces
// dropped; an empty value removes the variable). 0, or 1 when the text has
// no name or the system refuses it.
int32_t qX_SET_ENV(const char* text, uint32_t length);
}
