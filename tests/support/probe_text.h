// What the probe programs of the end-to-end tests share: writing their
// report to standard output, and splitting a comma-separated argument.
#pragma once

#include <string>
#include <vector>

#include "platform/handle.h"

namespace qxtest {

inline void say(const std::string& text) {
  platform::write_all(platform::std_handle(platform::StdStream::kOutput), text.data(), text.size());
}

// "a,b,,c" gives a, b, an empty field and c.
inline std::vector<std::string> fields(const std::string& arg) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = arg.find(',', start);
    out.push_back(arg.substr(start, comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

}  // namespace qxtest
