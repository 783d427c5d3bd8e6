/*
 * Keeps one line on standard error up to date by returning to its start and writing over it.
 * update() draws the line and sets shown_; finish() blanks it only if it was drawn, so it may be
 * called before a message and again by the destructor.
 */
#include "tools/qxfile/progress.h"

#include <cstdio>

namespace qx::qxfile {

Progress::Progress(Io& io, std::string what, uint64_t total_units)
    : io_(io), what_(std::move(what)), total_(total_units),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

void Progress::update(uint64_t records, uint64_t units) {
  // The clock is read only at multiples of 256 records, which keeps the cost per record low.
  if (!io_.progress_terminal || (records & 255) != 0) return;
  auto now = std::chrono::steady_clock::now();
  double elapsed = std::chrono::duration<double>(now - start_).count();
  if (elapsed < 1.0 || std::chrono::duration<double>(now - last_).count() < 0.2) return;
  last_ = now;
  unsigned percent = total_ ? static_cast<unsigned>(units * 100 / total_) : 0;
  if (percent > 100) percent = 100;
  char line[160];
  std::snprintf(line, sizeof line, "\r%s: %llu records, %u%%, %.0f records/s ", what_.c_str(),
                static_cast<unsigned long long>(records), percent, records / elapsed);
  io_.err(line);
  shown_ = true;
}

void Progress::finish() {
  if (!shown_) return;
  io_.err("\r" + std::string(70, ' ') + "\r");
  shown_ = false;
}

}  // namespace qx::qxfile
