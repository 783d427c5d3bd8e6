// Whether a named shared-memory object of the POSIX backend is left in
// /dev/shm (never on win32): the backend's name with its first "/" dropped
// and the others turned into "_".
#pragma once

#include <filesystem>
#include <string>

namespace qxtest {

inline bool in_dev_shm(const std::string& name) {
#ifdef _WIN32
  (void)name;
  return false;
#else
  std::string file = name.substr(1);
  for (char& c : file)
    if (c == '/') c = '_';
  return std::filesystem::exists("/dev/shm/" + file);
#endif
}

}  // namespace qxtest
