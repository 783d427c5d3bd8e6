// Facts about the system's character set.
#pragma once

#include <cstdint>

namespace platform {

// Whether `byte` starts a double-byte character in the system's (ANSI)
// code page. Always false where the code page has no double-byte
// characters, and on POSIX.
bool is_dbcs_lead_byte(uint8_t byte);

// The case of every single byte in the system's code page: `upper[b]` and
// `lower[b]` are b in upper and in lower case (b itself when it is no
// letter, or has no other case in one byte). Win32 asks the ANSI code page;
// POSIX, where no code page applies, gives that of ANSI Latin-1 (1252),
// which the programs of this system assume for text.
void single_byte_case_tables(uint8_t upper[256], uint8_t lower[256]);

}  // namespace platform

namespace platform {

// The code page the system uses for text (Win32: the ANSI code page; POSIX:
// 0, no code page applies).
uint32_t code_page();

}  // namespace platform
