// DISPLAY ... UPON ENVIRONMENT-NAME and ACCEPT ... FROM ENVIRONMENT-VALUE.
#pragma once

#include <cstdint>

extern "C" {
// Copies the name into the run-time's 255-character name buffer, filled
// with spaces (a longer item is cut).
void _qXgF813(const uint8_t* item, uint32_t length);

// Looks up the variable named by the name buffer up to its first space and
// copies its value into `field`, filling the rest with spaces. `length`
// (4 bytes big-endian) gives the field's size and receives the value's
// length, which is also returned. `*exception` becomes 128 (and the field
// is left alone) when the buffer starts with a space, when it holds 255
// copies of the current program's working-storage fill character (one
// other than space), or when the variable is not set or empty; else 0.
int32_t _qXgF811(uint8_t* field, uint8_t* length, uint8_t* exception);
}
