// The binary section that holds the modules' registration records.
//
// ELF: the section "qxreg", bounded by the linker's __start_qxreg and
// __stop_qxreg. PE: the grouped sections ".qxreg$a" (start marker),
// ".qxreg$m" (records) and ".qxreg$z" (end marker), which the linker sorts
// by the text after "$" into one section.
//
// Every binary (the executable, and the run-time when it is a shared
// library) has a section of its own. this_binary_registration_section() has
// internal linkage on purpose: it always names the section of the binary
// whose code calls it, never another binary's.
#pragma once

#include <cstdint>

#ifdef _WIN32
#define QX_REGISTRATION_SECTION ".qxreg$m"
#else
#define QX_REGISTRATION_SECTION "qxreg"
// Defined by the linker when the section exists; weak so that a binary
// without records still links, hidden so that each binary sees its own.
extern "C" const uint8_t __start_qxreg[] __attribute__((weak, visibility("hidden")));
extern "C" const uint8_t __stop_qxreg[] __attribute__((weak, visibility("hidden")));
#endif

namespace platform {

struct ByteRange {
  const uint8_t* begin;
  const uint8_t* end;
};

// The registration section of the calling binary; empty when nothing
// registered.
static inline ByteRange this_binary_registration_section() {
#ifdef _WIN32
  // The markers' zero bytes, and any padding, are skipped by the scanner.
  __attribute__((section(".qxreg$a"), used)) static const uint8_t start_marker[4] = {0, 0, 0, 0};
  __attribute__((section(".qxreg$z"), used)) static const uint8_t end_marker[4] = {0, 0, 0, 0};
  return {start_marker, end_marker + 4};
#else
  if (!__start_qxreg || !__stop_qxreg) return {nullptr, nullptr};
  return {__start_qxreg, __stop_qxreg};
#endif
}

}  // namespace platform
