// Name forms and the chain hash of the program table.
#include <gtest/gtest.h>

#include "runtime/program_name.h"
#include "runtime/switches.h"

namespace {

using namespace qx::rt;

TEST(ProgramName, SwitchMConversion) {
  struct Case {
    const char* name;
    const char* converted;
  } cases[] = {
      {"1-A", "A0A"}, {"0PROG", "JPROG"}, {"9X-Y-Z", "IX0Y0Z"},
      {"-AB", "-AB"},  // a leading "-" stays
      {"AB-C", "AB0C"}, {"PLAIN", "PLAIN"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(convert_program_name(c.name), c.converted) << c.name;
}

class LookupForms : public ::testing::Test {
 protected:
  // The switch block is global, so the whole M byte is saved and put back, although set_m changes
  // only bit 0.
  void SetUp() override { saved_ = switches().upper['M' - 'A']; }
  void TearDown() override { switches().upper['M' - 'A'] = saved_; }
  void set_m(bool on) {
    uint8_t& m = switches().upper['M' - 'A'];
    m = static_cast<uint8_t>(on ? (m | 1) : (m & ~1));
  }
  uint8_t saved_ = 0;
};

TEST_F(LookupForms, ConvertedNameFirstWhenSwitchMIsOn) {
  set_m(true);
  EXPECT_EQ(lookup_forms("1-A"), (std::vector<std::string>{"A0A", "1-A"}));
  // Conversion leaves this name as it is, so it is listed once and not twice.
  EXPECT_EQ(lookup_forms("ABC"), (std::vector<std::string>{"ABC"}));
  set_m(false);
  EXPECT_EQ(lookup_forms("1-A"), (std::vector<std::string>{"1-A"}));
}

TEST_F(LookupForms, LongNamesAreTriedAgainUnderTheirFirstThirty) {
  set_m(false);
  std::string name31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
  ASSERT_EQ(name31.size(), 31u);
  // The full name comes first, then its first 30 characters; a name of exactly 30 has nothing to
  // cut and gives one form.
  EXPECT_EQ(lookup_forms(name31), (std::vector<std::string>{name31, name31.substr(0, 30)}));
  EXPECT_EQ(lookup_forms(name31.substr(0, 30)).size(), 1u);
}

TEST(ProgramName, ChainHashTakesBytesAsSigned) {
  // h = 1; h = h * c + 1 per byte, 32-bit wrap-around, unsigned mod 509.
  EXPECT_EQ(name_chain(""), 1u);
  EXPECT_EQ(name_chain("A"), 66u);
  // After "a" h is 1 * 97 + 1 = 98, and "b" is itself 98, so h becomes 98 * 98 + 1 = 9605, which
  // is 443 modulo 509.
  EXPECT_EQ(name_chain("ab"), (98u * 98u + 1u) % 509u);
  // 0xE9 is -23: h = -22, read as 4294967274.
  EXPECT_EQ(name_chain("\xE9"), 4294967274u % 509u);
  // Unsigned arithmetic gives the 32-bit wrap-around; the modulus is taken once at the end, not
  // per byte.
  uint32_t h = 1;
  for (char c : std::string("CBL_ALLOC_MEM")) h = h * static_cast<uint32_t>(c) + 1;
  EXPECT_EQ(name_chain("CBL_ALLOC_MEM"), h % 509u);
}

}  // namespace
