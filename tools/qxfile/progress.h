// The progress line on standard error: shown only on a terminal and only
// once the work has run for a second; records done, percentage, rate.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "tools/qxfile/qxfile.h"

namespace qx::qxfile {

class Progress {
 public:
  Progress(Io& io, std::string what, uint64_t total_units);
  ~Progress() { finish(); }
  // `records` done so far, `units` of the total (bytes, usually).
  void update(uint64_t records, uint64_t units);
  void finish();

 private:
  Io& io_;
  std::string what_;
  uint64_t total_;
  std::chrono::steady_clock::time_point start_, last_;
  bool shown_ = false;
};

}  // namespace qx::qxfile
