/*
 * Finds the print line of a channel in a colon-separated list of line numbers. The environment
 * variable is copied on the first call, so a later change to it has no effect.
 */
#include "filehandler/frontend/printer_channels.h"

#include "runtime/environment.h"

namespace qx::fh {

// With "5::20", channel 1 gives 5, channel 2 is empty and gives 1, and channel 3 gives 20.
int channel_line(const std::string& text, int k) {
  if (k < 1 || k > 12) return 1;
  int channel = 1;
  size_t i = 0;
  while (channel < k) {
    size_t colon = text.find(':', i);
    if (colon == std::string::npos) return 1;
    i = colon + 1;
    ++channel;
  }
  long line = 0;
  // Digits are no longer taken once the value reaches 100000, so it cannot pass 999999.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && line < 100000)
    line = line * 10 + (text[i++] - '0');
  return line == 0 ? 1 : static_cast<int>(line);
}

int printer_channel(int k) {
  static const std::string text = [] {
    const char* v = rt::lookup_variable("COBLPFORM");
    return std::string(v ? v : "");
  }();
  return channel_line(text, k);
}

}  // namespace qx::fh
