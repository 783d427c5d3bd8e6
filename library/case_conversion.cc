#include "library/case_conversion.h"

#include "platform/text.h"

namespace qx::lib {

namespace {

// The lead bytes and the case of the single bytes of the code page, asked
// once; `any` is false for a code page without double-byte characters.
struct CodePage {
  bool lead[256];
  bool any = false;
  uint8_t upper[256];
  uint8_t lower[256];
  CodePage() {
    for (int i = 0; i < 256; ++i) {
      lead[i] = platform::is_dbcs_lead_byte(static_cast<uint8_t>(i));
      any = any || lead[i];
    }
    platform::single_byte_case_tables(upper, lower);
  }
};

const CodePage& code_page() {
  static const CodePage table;
  return table;
}

bool cached_lead_byte(uint8_t b) { return code_page().lead[b]; }

// The routines' conversion: without double-byte characters every byte is
// converted through the table.
void convert_routine_case(uint8_t* text, uint32_t length, bool to_upper) {
  if (code_page().any) return convert_case(text, length, to_upper, cached_lead_byte);
  const uint8_t* table = to_upper ? code_page().upper : code_page().lower;
  for (uint32_t i = 0; i < length; ++i) text[i] = table[text[i]];
}

}  // namespace

void convert_case(uint8_t* text, uint32_t length, bool to_upper, bool (*is_lead)(uint8_t)) {
  const uint8_t* table = to_upper ? code_page().upper : code_page().lower;
  for (uint32_t i = 0; i < length; ++i) {
    uint8_t c = text[i];
    if (is_lead(c) && i + 1 < length && text[i + 1] >= 0x40) {
      ++i;  // the trail byte goes with it
      continue;
    }
    text[i] = table[c];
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
