// Printer channels from COBLPFORM: up to twelve line numbers separated by
// colons, one per channel 1-12. A missing or zero number means line 1.
#pragma once

#include <string>

namespace qx::fh {

// The line of channel `k` for the channel text `text` (1 when k is beyond
// the numbers given or outside 1-12).
int channel_line(const std::string& text, int k);

// The line of channel `k` from COBLPFORM, read on first use.
int printer_channel(int k);

}  // namespace qx::fh
