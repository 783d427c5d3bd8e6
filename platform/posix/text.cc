#include "platform/text.h"

namespace platform {

bool is_dbcs_lead_byte(uint8_t) { return false; }

void single_byte_case_tables(uint8_t upper[256], uint8_t lower[256]) {
  for (int b = 0; b < 256; ++b) upper[b] = lower[b] = static_cast<uint8_t>(b);
  auto pair = [&](int capital, int small) {
    lower[capital] = static_cast<uint8_t>(small);
    upper[small] = static_cast<uint8_t>(capital);
  };
  for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 0x20);
  // Code page 1252: the accented letters of 0xC0-0xDE (but the multiplication
  // sign 0xD7) and their small forms 0x20 above; S, OE and Z with caron or
  // ligature; Y with diaeresis, whose capital lies at 0x9F.
  for (int c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) pair(c, c + 0x20);
  pair(0x8A, 0x9A);
  pair(0x8C, 0x9C);
  pair(0x8E, 0x9E);
  pair(0x9F, 0xFF);
}

}  // namespace platform
