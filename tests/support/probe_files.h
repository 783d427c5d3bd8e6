// What the probe programs of the end-to-end tests use to signal each
// other through files: writing a file, and waiting for one to appear.
#pragma once

#include <string>
#include <vector>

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

// The probes' steps "signal,FILE" (writes FILE) and "wait,FILE" (its
// result is "timeout" when FILE does not come): true when `step` is one.
inline bool file_signal_step(const std::vector<std::string>& step, std::string* result) {
  if (step.size() < 2 || (step[0] != "signal" && step[0] != "wait")) return false;
  if (step[0] == "signal") {
    write_probe_file(step[1], "");
    *result = "";
  } else {
    *result = wait_for_probe_file(step[1]) ? "" : "timeout";
  }
  return true;
}

}  // namespace qxtest
