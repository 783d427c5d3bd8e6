#include "library/case_conversion.h"

#include "platform/text.h"

namespace qx::lib {

namespace {

// The lead bytes of the code page, asked once; `any` is false for a code
// page without double-byte characters.
struct LeadBytes {
  bool lead[256];
  bool any = false;
  LeadBytes() {
    for (int i = 0; i < 256; ++i) {
      lead[i] = platform::is_dbcs_lead_byte(static_cast<uint8_t>(i));
      any = any || lead[i];
    }
  }
};

const LeadBytes& lead_bytes() {
  static const LeadBytes table;
  return table;
}

bool cached_lead_byte(uint8_t b) { return lead_bytes().lead[b]; }

// The routines' conversion: without double-byte characters every byte is
// a letter or not.
void convert_routine_case(uint8_t* text, uint32_t length, bool to_upper) {
  if (lead_bytes().any) return convert_case(text, length, to_upper, cached_lead_byte);
  const uint8_t from = to_upper ? 'a' : 'A';
  for (uint32_t i = 0; i < length; ++i)
    if (static_cast<uint8_t>(text[i] - from) < 26) text[i] ^= 0x20;
}

}  // namespace

void convert_case(uint8_t* text, uint32_t length, bool to_upper, bool (*is_lead)(uint8_t)) {
  for (uint32_t i = 0; i < length; ++i) {
    uint8_t c = text[i];
    if (is_lead(c) && i + 1 < length && text[i + 1] >= 0x40) {
      ++i;  // the trail byte goes with it
      continue;
    }
    if (to_upper && c >= 'a' && c <= 'z') text[i] = static_cast<uint8_t>(c - 'a' + 'A');
    if (!to_upper && c >= 'A' && c <= 'Z') text[i] = static_cast<uint8_t>(c - 'A' + 'a');
  }
}

}  // namespace qx::lib

extern "C" int32_t CBL_TOUPPER(uint8_t* text, uint32_t length) {
  qx::lib::convert_routine_case(text, length, true);
  return 0;
}

extern "C" int32_t CBL_TOLOWER(uint8_t* text, uint32_t length) {
  qx::lib::convert_routine_case(text, length, false);
  return 0;
}

extern "C" int32_t CBL_CMPNLS(void*, void*, void*, void*, void*) { return 0; }
extern "C" int32_t CBL_CMPTYP(void*, void*, void*, void*, void*) { return 0; }
