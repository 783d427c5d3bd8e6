/*
 * Finds the longest allowed file name by asking pathconf about the path's parent, climbing until a
 * directory answers, so the path need not exist.
 */
#include <algorithm>
#include <unistd.h>

#include "platform/volume.h"

namespace platform {

uint32_t max_component_length(const std::string& path) {
  std::string dir = path;
  std::replace(dir.begin(), dir.end(), '\\', '/');
  for (;;) {
    size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    long n = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (n > 0) return static_cast<uint32_t>(n);
    // These two have no parent to climb to; stopping here ends the loop, with 0 for no limit
    // obtained.
    if (dir == "." || dir == "/") return 0;
  }
}

}  // namespace platform
