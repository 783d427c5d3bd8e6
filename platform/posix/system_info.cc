/*
 * Takes the OS version from the kernel release that uname reports, leaving 0.0 if the call fails.
 */
#include <cstdlib>
#include <sys/utsname.h>

#include "platform/system_info.h"
#include "platform/text.h"

namespace platform {

OsVersion os_version() {
  OsVersion v{OsFamily::kPosix, 0, 0};
  struct utsname u;
  if (::uname(&u) == 0) {
    char* end = nullptr;
    v.major = static_cast<uint32_t>(std::strtoul(u.release, &end, 10));
    // For "5.15.0-91" the first parse stops at the dot, giving major 5 and minor 15.
    if (end && *end == '.') v.minor = static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 10));
  }
  return v;
}

uint32_t code_page() { return 0; }

}  // namespace platform
