// Number and character conversion, and the keyword table.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/tools/cvthdr/converter_fixture.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/number_conversion.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/state.h"
#include "tools/cvthdr/tokenizer.h"

namespace {

using cvttest::ConverterTest;
using namespace qx::cvthdr;

// The prefix alone picks the form, so "0" and "08" count as octal. Digits are not checked against
// the base: "08" gives 0 * 8 + 8 = 8, while "017" gives 1 * 8 + 7 = 15. 4294967297 is 2^32 + 1,
// which leaves 1 in the low 32 bits.
TEST(NumberConversion, TableOfNumbers) {
  struct Case {
    const char* text;
    uint32_t value;
    uint8_t form;
  } cases[] = {
      {"0x1ful", 31, kFormHexadecimal}, {"017", 15, kFormOctal},   {"08", 8, kFormOctal},
      {"0", 0, kFormOctal},             {"100", 100, kFormDecimal}, {"10lu", 10, kFormDecimal},
      {"0xff", 255, kFormHexadecimal},  {"0xffffffff", 0xFFFFFFFFu, kFormHexadecimal},
      {"4294967297", 1, kFormDecimal},  // its low 32 bits (the whole value below)
  };
  for (const Case& c : cases) {
    NumberValue n = convert_number(c.text);
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.form, c.form) << c.text;
    EXPECT_FALSE(n.floating) << c.text;
    EXPECT_FALSE(n.too_long) << c.text;
  }
  // A decimal point or an exponent is enough to make a number floating, and a leading 0 does not
  // turn "0.5" into an octal number.
  for (const char* text : {"1.5", "1e3", "1.5f", ".5", "0.5", "1e+5"}) {
    NumberValue n = convert_number(text);
    EXPECT_TRUE(n.floating) << text;
    EXPECT_EQ(n.form, kFormFloating) << text;
  }
  // Suffixes in any order and case of writing, and 64-bit constants whole.
  struct Wide {
    const char* text;
    uint64_t value;
    bool wide;
  } wide[] = {
      {"1ull", 1, true},          {"1llu", 1, true},
      {"1ll", 1, true},           {"1i64", 1, true},
      {"1ui64", 1, true},         {"0x10i32", 16, false},
      {"7lu", 7, false},          {"4294967297", 4294967297ull, true},
      {"0xffffffffffffffffull", 0xFFFFFFFFFFFFFFFFull, true},
      {"18446744073709551615", 18446744073709551615ull, true},
      {"0x8000000000000000", 0x8000000000000000ull, true},
  };
  // value must be the low half of value64. A number is wide when its suffix asks for 64 bits, as
  // in "1ll" or "1i64", or when it needs more than 32 bits; a plain "lu" does not make it wide.
  for (const Wide& w : wide) {
    NumberValue n = convert_number(w.text);
    EXPECT_EQ(n.value64, w.value) << w.text;
    EXPECT_EQ(n.value, static_cast<uint32_t>(w.value)) << w.text;
    EXPECT_EQ(n.wide, w.wide) << w.text;
    EXPECT_FALSE(n.too_long) << w.text;
  }
  // This is 2^64, the first value that no longer fits; the number before it, 18446744073709551615,
  // is accepted in the table above.
  EXPECT_TRUE(convert_number("18446744073709551616").too_long);
  EXPECT_FALSE(convert_number("12345678901").too_long);
}

class TokenValues : public ConverterTest {
 protected:
  // Converts the first token of `source`.
  uint32_t first_value(const std::string& source) {
    // Each call overwrites the same file and closes it again. The converted token stays in cx
    // after the close, so a test can still look at its class, form and text.
    qxtest::write_file(dir.file("v.h"), source);
    EXPECT_TRUE(open_source_file(cx, dir.file("v.h").c_str()));
    start_tokenizer(cx);
    next_token(cx);
    convert_current_token(cx);
    close_source_file(cx);
    return token_value(cx);
  }
};

// Each character shifts the earlier ones up by one byte: 'ab' is 97 * 256 + 98 = 24930. Only the
// first four characters count, so 'abcde' gives the bytes of "abcd", and an empty constant gives
// 0.
TEST_F(TokenValues, CharacterConstantsPackBigEndian) {
  struct Case {
    const char* source;
    uint32_t value;
    uint8_t form;
  } cases[] = {
      {"'ab'\n", 97 * 256 + 98, kFormCharacter},
      {"'\\x41\\x42'\n", 65 * 256 + 66, kFormCharacter},
      {"'a'\n", 97, kFormCharacter},
      {"'abcde'\n", 0x61626364u, kFormCharacter},
      {"''\n", 0, kFormCharacter},
      {"L'a'\n", 97, kFormWideCharacter},
      {"'\\n'\n", 10, kFormCharacter},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_value(c.source), c.value) << c.source;
    EXPECT_EQ(cx.token.token_class, kTokenValue) << c.source;
    EXPECT_EQ(cx.token.form, c.form) << c.source;
  }
}

TEST_F(TokenValues, NumbersBecomeValuesAndFloatsKeepTheirText) {
  EXPECT_EQ(first_value("0x1FUL\n"), 31u);
  EXPECT_EQ(cx.token.form, kFormHexadecimal);
  // The returned value is not looked at here, because a floating token keeps its spelling instead
  // of becoming a number.
  first_value("1.5\n");
  EXPECT_EQ(cx.token.token_class, kTokenFloating);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cx.token.text), cx.token.length), "1.5");
  EXPECT_EQ(first_value("abc\n"), 0u);  // any other token
  EXPECT_EQ(out, "");
}

TEST_F(TokenValues, ANumberPast64BitsIsReported) {
  // 12345678901 needs more than 32 bits but fits in 64: token_value gives the low half,
  // 3755744309, token_value64 the whole number, and no message appears. The 21 digits further down
  // go past 64 bits and are reported.
  EXPECT_EQ(first_value("12345678901\n"), static_cast<uint32_t>(12345678901ull));
  EXPECT_EQ(token_value64(cx), 12345678901ull);
  EXPECT_TRUE(token_wide(cx));
  EXPECT_EQ(out, "");
  first_value("123456789012345678901\n");
  EXPECT_NE(out.find("Number 123456789012345678901 does not fit in 64 bits"), std::string::npos)
      << out;
}

class Keywords : public ConverterTest {
 protected:
  // Passes the length separately, since the name goes in as bytes. A name that is not in the table
  // gives 0, so 0 is no keyword's code.
  uint8_t code(const std::string& name) {
    return find_keyword(cx, reinterpret_cast<const uint8_t*>(name.data()),
                        static_cast<int>(name.size()));
  }
};

// Spellings of one keyword share a code, as _segment and __segment do with 21. Lookup depends on
// case and needs the whole name, so "Int", "in" and "_far16" find nothing.
TEST_F(Keywords, EveryGroupLoadedByDefault) {
  build_keyword_table(cx);
  EXPECT_EQ(cx.keywords.count, 88);
  struct Case {
    const char* name;
    uint8_t code;
  } cases[] = {{"auto", 1},       {"while", 32},   {"int", 17},      {"_segment", 21},
               {"__segment", 21}, {"far", 38},     {"__fastcall", 39}, {"__declspec", 50},
               {"_stdcall", 52},  {"_Far16", 53},  {"_System", 58},  {"sizeof", 23},
               {"Int", 0},        {"in", 0},       {"_far16", 0},    {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(code(c.name), c.code) << c.name;
  // Compares each slot with the one before it over the whole array, not just the first count
  // entries, so unused slots must fit the ascending order too.
  for (int i = 1; i < kKeywordSlots; ++i)
    EXPECT_LE(std::memcmp(cx.keywords.slots[i - 1].name, cx.keywords.slots[i].name, 10), 0) << i;
}

TEST_F(Keywords, AKeywordTokenCarriesItsCode) {
  build_keyword_table(cx);
  qxtest::write_file(dir.file("k.h"), "unsigned counter\n");
  ASSERT_TRUE(open_source_file(cx, dir.file("k.h").c_str()));
  start_tokenizer(cx);
  next_token(cx);
  // Classifying replaces the token's text by a single byte, the keyword's code (29 for unsigned),
  // so the spelling can no longer be read from the token afterwards.
  EXPECT_TRUE(classify_keyword(cx));
  EXPECT_EQ(cx.token.token_class, kTokenKeyword);
  EXPECT_EQ(cx.token.length, 1);
  EXPECT_EQ(cx.token.text[0], 29);
  // "counter" is no keyword and must come through with its identifier class unchanged.
  next_non_space_token(cx);
  EXPECT_FALSE(classify_keyword(cx));
  EXPECT_EQ(cx.token.token_class, kTokenIdentifier);
}

TEST_F(Keywords, NamesCompareOnTenCharacters) {
  build_keyword_table(cx);
  EXPECT_EQ(code("__fastcallx"), 39);     // first ten are __fastcall
  EXPECT_EQ(code("__stdcall_more"), 0);  // "__stdcall_" is not "__stdcall"
  EXPECT_EQ(code("__stdcal"), 0);
}

TEST_F(Keywords, DashMAndDashOLeaveGroupsOut) {
  // The options must be scanned before the table is built, because the build decides by them which
  // groups to load. The two together take 56 of the 88 entries out and leave the 32 that include
  // int.
  scan("-M -O");
  build_keyword_table(cx);
  EXPECT_EQ(cx.keywords.count, 32);
  EXPECT_EQ(code("int"), 17);
  for (const char* name : {"_far", "__cdecl", "__inline", "_Pascal", "pascal"})
    EXPECT_EQ(code(name), 0) << name;
}

TEST_F(Keywords, DashKWordsAndThe129thEntry) {
  // The word may follow -K directly or after a blank.
  scan("-Kmyfar -K _Packed16xyz");
  build_keyword_table(cx);
  EXPECT_EQ(code("myfar"), kAddedKeywordCode);
  EXPECT_EQ(code("_Packed16x"), kAddedKeywordCode);  // kept to ten characters
  EXPECT_EQ(out, "");

  // The second half needs a state without the words added above; the system type is then set
  // again, as SetUp does after its reset.
  reset_state(cx);
  use_system(128);
  std::string line;
  // The words w100 to w140 are 41 entries, and 41 + 88 = 129 is one more than the table takes.
  for (int i = 0; i < 41; ++i) line += " -Kw" + std::to_string(100 + i);
  scan(line);
  build_keyword_table(cx);
  EXPECT_EQ(cx.keywords.count, 128);
  EXPECT_EQ(out, "Internal error: keyword table overflow > 128\n");
  // The last added word is present although the table overflowed, so the words of -K go in ahead
  // of the groups and it is a group's entry that is lost.
  EXPECT_EQ(code("w140"), kAddedKeywordCode);
  EXPECT_EQ(code("_Seg16"), 57);
  EXPECT_EQ(code("_System"), 0);  // the last of the groups was the 129th
}

}  // namespace
