// The file system a path lives on.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The longest file-name component the file system holding `path` accepts,
// or 0 when it cannot be asked. Win32: the volume of the drive the full
// path begins with (paths without a drive letter cannot be asked). POSIX:
// the file system of the nearest existing directory on the path.
uint32_t max_component_length(const std::string& path);

}  // namespace platform
