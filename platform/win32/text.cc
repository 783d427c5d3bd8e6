/*
 * Answers questions about bytes in the ANSI code page.
 */
#include <windows.h>

#include "platform/text.h"

namespace platform {

bool is_dbcs_lead_byte(uint8_t byte) { return ::IsDBCSLeadByte(byte) != 0; }

void single_byte_case_tables(uint8_t upper[256], uint8_t lower[256]) {
  for (int b = 0; b < 256; ++b) {
    char up = static_cast<char>(b), down = static_cast<char>(b);
    // NUL and lead bytes map to themselves, as a lead byte is only half a character.
    if (b != 0 && !::IsDBCSLeadByte(static_cast<BYTE>(b))) {
      ::CharUpperBuffA(&up, 1);
      ::CharLowerBuffA(&down, 1);
    }
    upper[b] = static_cast<uint8_t>(up);
    lower[b] = static_cast<uint8_t>(down);
  }
}

}  // namespace platform
