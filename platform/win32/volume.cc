/*
 * Asks the volume holding a path how long one file name may be. Zero means unknown, as for a
 * network path with no drive letter or a failed query.
 */
#include <windows.h>

#include <cctype>

#include "platform/volume.h"

namespace platform {

uint32_t max_component_length(const std::string& path) {
  char full[MAX_PATH + 1];
  DWORD n = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n < 4 || n >= sizeof full || !std::isalpha(static_cast<unsigned char>(full[0])) ||
      full[1] != ':')
    return 0;
  char root[4] = {full[0], ':', '\\', '\0'};
  DWORD longest = 0;
  if (!::GetVolumeInformationA(root, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0)) return 0;
  return longest;
}

}  // namespace platform
