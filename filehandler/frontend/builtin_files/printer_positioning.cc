/*
 * Builds the control characters that move the printer page and keeps the caller's line number in
 * step. position_before and position_after each act only on their own operation codes, so a write
 * can call both around its record. Everything is appended to `out`, so the order of calls is the
 * order in the output.
 */
#include "filehandler/frontend/builtin_files/printer_positioning.h"

#include "filehandler/frontend/printer_channels.h"

namespace qx::fh::builtin {

void advance_lines(std::string* out, uint16_t& line, uint32_t n) {
  out->append(n, '\n');
  line = static_cast<uint16_t>(line + n);
}

void new_page(std::string* out, uint16_t& line) {
  out->push_back('\f');
  line = 1;
}

void advance_to_channel(std::string* out, uint16_t& line, int k) {
  if (k < 1 || k > 12) return new_page(out, line);
  uint32_t target = static_cast<uint32_t>(printer_channel(k));
  uint32_t current = line;
  if (current < target) {
    out->append(target - current, '\n');
  } else {
    out->push_back('\f');
    out->append(target - 1, '\n');
  }
  line = static_cast<uint16_t>(target);
}

void carriage_control(std::string* out, uint16_t& line, uint8_t c) {
  if (c == '+') return;
  if (c == '0') return advance_lines(out, line, 2);
  if (c == '-') return advance_lines(out, line, 3);
  if (c >= '1' && c <= '9') return advance_to_channel(out, line, c - '0');
  if (c >= 'A' && c <= 'C') return advance_to_channel(out, line, c - 'A' + 10);
  // Channels 16 and 17 are above 12, so V and W both end in a new page.
  if (c == 'V') return advance_to_channel(out, line, 16);
  if (c == 'W') return advance_to_channel(out, line, 17);
  // Any other character, a space included, advances one line.
  advance_lines(out, line, 1);
}

bool is_positioned_write(uint8_t second) {
  return (second >= 225 && second <= 230) || second == 236 || second == 237 || second == 242;
}

void position_before(std::string* out, uint16_t& line, uint8_t second, uint32_t n, uint8_t control) {
  switch (second) {
    case 226: advance_lines(out, line, n); break;
    // The tab leaves `line` unchanged.
    case 228: out->push_back('\v'); break;
    case 230: new_page(out, line); break;
    case 237: advance_to_channel(out, line, static_cast<int>(n)); break;
    case 242: carriage_control(out, line, control); break;
    default: break;
  }
}

void position_after(std::string* out, uint16_t& line, uint8_t second, uint32_t n) {
  switch (second) {
    case 225: advance_lines(out, line, n); break;
    case 227: out->push_back('\v'); break;
    case 229: new_page(out, line); break;
    case 236: advance_to_channel(out, line, static_cast<int>(n)); break;
    default: break;
  }
}

}  // namespace qx::fh::builtin
