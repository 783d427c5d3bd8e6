#include "platform/registration_section.h"

// Defined by the linker when the section exists; weak so that a binary
// without records still links.
extern "C" const uint8_t __start_qxreg[] __attribute__((weak, visibility("hidden")));
extern "C" const uint8_t __stop_qxreg[] __attribute__((weak, visibility("hidden")));

namespace platform {

ByteRange registration_section() {
  if (!__start_qxreg || !__stop_qxreg) return {nullptr, nullptr};
  return {__start_qxreg, __stop_qxreg};
}

}  // namespace platform
