#include <gtest/gtest.h>

#include <string>

#include "library/case_conversion.h"
#include "platform/text.h"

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
  // The bytes next to the letters stay.
  std::string edges = "@AZ[`az{";
  CBL_TOLOWER(reinterpret_cast<uint8_t*>(&edges[0]), static_cast<uint32_t>(edges.size()));
  EXPECT_EQ(edges, "@az[`az{");
  CBL_TOUPPER(reinterpret_cast<uint8_t*>(&edges[0]), static_cast<uint32_t>(edges.size()));
  EXPECT_EQ(edges, "@AZ[`AZ{");
}

// The letters of the ANSI Latin-1 code page, which the Linux target assumes
// and a Win32 system in a Western locale has.
TEST(CaseConversion, TheCodePagesAccentedLettersChangeToo) {
  if (platform::code_page() != 0 && platform::code_page() != 1252)
    GTEST_SKIP() << "the system's code page is " << platform::code_page();
  struct Pair {
    const char* capital;
    const char* small;
  };
  const Pair letters[] = {{"\xC0", "\xE0"}, {"\xC9", "\xE9"}, {"\xD6", "\xF6"},
                          {"\xDE", "\xFE"}, {"\x8A", "\x9A"}, {"\x8C", "\x9C"},
                          {"\x8E", "\x9E"}, {"\x9F", "\xFF"}};
  for (const Pair& p : letters) {
    std::string s = p.small, c = p.capital;
    CBL_TOUPPER(reinterpret_cast<uint8_t*>(&s[0]), 1);
    CBL_TOLOWER(reinterpret_cast<uint8_t*>(&c[0]), 1);
    EXPECT_EQ(s, p.capital) << "upper of " << static_cast<int>(static_cast<uint8_t>(p.small[0]));
    EXPECT_EQ(c, p.small) << "lower of " << static_cast<int>(static_cast<uint8_t>(p.capital[0]));
  }
  // The multiplication and division signs, sharp s and micro sign have no
  // other case in one byte.
  std::string others = "\xD7\xF7\xDF\xB5";
  CBL_TOUPPER(reinterpret_cast<uint8_t*>(&others[0]), 4);
  EXPECT_EQ(others, "\xD7\xF7\xDF\xB5");
  CBL_TOLOWER(reinterpret_cast<uint8_t*>(&others[0]), 4);
  EXPECT_EQ(others, "\xD7\xF7\xDF\xB5");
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
