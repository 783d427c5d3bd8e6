#include "library/case_conversion.h"

#include "platform/text.h"

namespace qx::lib {

namespace {

// The lead bytes of the code page, asked once.
bool cached_lead_byte(uint8_t b) {
  static const struct Table {
    bool lead[256];
    Table() {
      for (int i = 0; i < 256; ++i) lead[i] = platform::is_dbcs_lead_byte(static_cast<uint8_t>(i));
    }
  } table;
  return table.lead[b];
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
  qx::lib::convert_case(text, length, true, qx::lib::cached_lead_byte);
  return 0;
}

extern "C" int32_t CBL_TOLOWER(uint8_t* text, uint32_t length) {
  qx::lib::convert_case(text, length, false, qx::lib::cached_lead_byte);
  return 0;
}

extern "C" int32_t CBL_CMPNLS(void*, void*, void*, void*, void*) { return 0; }
extern "C" int32_t CBL_CMPTYP(void*, void*, void*, void*, void*) { return 0; }
