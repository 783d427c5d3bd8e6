// Facts about the system's character set.
#pragma once

#include <cstdint>

namespace platform {

// Whether `byte` starts a double-byte character in the system's (ANSI)
// code page. Always false where the code page has no double-byte
// characters, and on POSIX.
bool is_dbcs_lead_byte(uint8_t byte);

}  // namespace platform

namespace platform {

// The code page the system uses for text (Win32: the ANSI code page; POSIX:
// 0, no code page applies).
uint32_t code_page();

}  // namespace platform
