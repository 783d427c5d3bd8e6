// The binary section that holds the modules' registration records.
//
// ELF: the section "qxreg", bounded by the linker's __start_qxreg and
// __stop_qxreg. PE: the grouped sections ".qxreg$a" (start marker),
// ".qxreg$m" (records) and ".qxreg$z" (end marker), which the linker sorts
// by the text after "$" into one section.
#pragma once

#include <cstdint>

#ifdef _WIN32
#define QX_REGISTRATION_SECTION ".qxreg$m"
#else
#define QX_REGISTRATION_SECTION "qxreg"
#endif

namespace platform {

struct ByteRange {
  const uint8_t* begin;
  const uint8_t* end;
};

// The registration section of the binary this code is linked into (the
// executable, or the shared library when the run-time is built as one).
// Empty when nothing registered.
ByteRange registration_section();

}  // namespace platform
