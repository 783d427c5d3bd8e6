// Whether a named shared-memory object of the POSIX backend is left in
// /dev/shm (never on win32, where the OS keeps no file for it).
#pragma once

#include <filesystem>
#include <string>

#include "platform/shared_memory.h"

namespace qxtest {

inline bool in_dev_shm(const std::string& name) {
  std::string path = platform::shared_object_path(name);
  return !path.empty() && std::filesystem::exists(path);
}

// Whether this target keeps named objects as files at all.
inline bool objects_kept_as_files() { return !platform::shared_object_path("/X").empty(); }

}  // namespace qxtest
