// Facts about the system's character set.
#pragma once

#include <cstdint>

namespace platform {

// Whether `byte` starts a double-byte character in the system's (ANSI)
// code page. Always false where the code page has no double-byte
// characters, and on POSIX.
bool is_dbcs_lead_byte(uint8_t byte);

}  // namespace platform
