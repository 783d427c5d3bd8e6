// What the probe programs of the end-to-end tests use to signal each
// other through files: writing a file, and waiting for one to appear.
#pragma once

#include <string>

#include "platform/file.h"
#include "platform/time.h"

namespace qxtest {

inline bool probe_file_exists(const std::string& path) {
  platform::Handle h;
  if (platform::open_file(path, platform::OpenOptions{}, &h) != platform::kOk) return false;
  platform::close_file(h);
  return true;
}

// Creates (or empties) `path` with `content`.
inline void write_probe_file(const std::string& path, const std::string& content) {
  platform::Handle h;
  platform::OpenOptions options;
  options.access = platform::kAccessWrite;
  options.disposition = platform::Disposition::kCreateAlways;
  if (platform::open_file(path, options, &h) != platform::kOk) return;
  size_t written;
  platform::write_file(h, content.data(), content.size(), &written);
  platform::close_file(h);
}

// Waits up to a minute for `path`; true when it came.
inline bool wait_for_probe_file(const std::string& path) {
  for (int i = 0; i < 6000; ++i, platform::sleep_ms(10))
    if (probe_file_exists(path)) return true;
  return false;
}

}  // namespace qxtest
