// The OS error map: an operating-system error number (the Win32 numbers
// of platform/error.h) becomes the binary key 2 of a 9/nnn status.
#pragma once

#include <cstdint>

#include "platform/error.h"

namespace qx::lib {

// An extended status: 0 for success, else key 1 in the high byte and key 2
// in the low byte (0x390D is 9/013).
using ExtendedStatus = uint16_t;

constexpr ExtendedStatus status9(uint8_t number) {
  return static_cast<ExtendedStatus>(0x3900 | number);
}
constexpr ExtendedStatus kStatusEndOfFile = 0x3130;  // "10"

// ERROR_INVALID_ACCESS, which the platform layer never reports but the
// library routines do (an operation a library member does not allow).
constexpr platform::OsError kOsErrorInvalidAccess = 12;

// nnn for `error`: 0 for kOk; the table's number; else `fallback` when it is
// not 0, else 199.
uint8_t os_error_number(platform::OsError error, uint8_t fallback = 0);

// The extended status for `error`: 0 for kOk, else 9/nnn.
ExtendedStatus os_error_status(platform::OsError error, uint8_t fallback = 0);

}  // namespace qx::lib
