#include <gtest/gtest.h>

#include <string>

#include "library/case_conversion.h"

namespace {

// A code page in the manner of Shift-JIS: 0x81-0x9F lead a double-byte
// character whose trail byte is 0x40 or above.
bool sjis_lead(uint8_t b) { return b >= 0x81 && b <= 0x9F; }

std::string convert(std::string s, bool upper, bool (*lead)(uint8_t)) {
  qx::lib::convert_case(reinterpret_cast<uint8_t*>(&s[0]), static_cast<uint32_t>(s.size()), upper,
                        lead);
  return s;
}

TEST(CaseConversion, LettersChangeAndEverythingElseStays) {
  std::string text = "abc-def";
  EXPECT_EQ(CBL_TOUPPER(reinterpret_cast<uint8_t*>(&text[0]), 7), 0);
  EXPECT_EQ(text, "ABC-DEF");
  EXPECT_EQ(CBL_TOLOWER(reinterpret_cast<uint8_t*>(&text[0]), 3), 0);
  EXPECT_EQ(text, "abc-DEF");
  // The bytes next to the letters, and those above 0x7F, stay.
  std::string edges = "@AZ[`az{\xC1\xE1";
  CBL_TOLOWER(reinterpret_cast<uint8_t*>(&edges[0]), static_cast<uint32_t>(edges.size()));
  EXPECT_EQ(edges, "@az[`az{\xC1\xE1");
  CBL_TOUPPER(reinterpret_cast<uint8_t*>(&edges[0]), static_cast<uint32_t>(edges.size()));
  EXPECT_EQ(edges, "@AZ[`AZ{\xC1\xE1");
}

TEST(CaseConversion, DoubleByteCharactersAreLeftAlone) {
  // 0x82 0x61 is one double-byte character whose trail byte looks like 'a'.
  EXPECT_EQ(convert("a\x82" "ab", true, sjis_lead), "A\x82" "aB");
  EXPECT_EQ(convert("A\x82" "AB", false, sjis_lead), "a\x82" "Ab");
  // A lead byte at the end, or before a byte that cannot trail, is single.
  EXPECT_EQ(convert("a\x82", true, sjis_lead), "A\x82");
  EXPECT_EQ(convert("\x82\x21" "a", true, sjis_lead), "\x82\x21" "A");
}

TEST(CaseConversion, NationalComparisonsChangeNothing) {
  char a[] = "x";
  EXPECT_EQ(CBL_CMPNLS(a, a, a, a, a), 0);
  EXPECT_EQ(CBL_CMPTYP(a, a, a, a, a), 0);
  EXPECT_STREQ(a, "x");
}

}  // namespace
