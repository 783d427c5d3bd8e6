// Which operating system this is.
#pragma once

#include <cstdint>

namespace platform {

enum class OsFamily { kPosix, kWindows };

struct OsVersion {
  OsFamily family;
  uint32_t major;
  uint32_t minor;
};

OsVersion os_version();

}  // namespace platform
