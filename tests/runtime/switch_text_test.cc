// The switch text with case_sensitivity FALSE: the lower-case and numeric
// switches, and the memory settings that d and l reach. The switch block
// and the settings are saved and restored around each case.
#include <gtest/gtest.h>

#include <string>

#include "runtime/switches.h"
#include "runtime/tunable_settings.h"
#include "runtime/tunables.h"

namespace {

using namespace qx::rt;

class SwitchTextSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = switches();
    saved_case_ = *tunable_word(find_tunable("case_sensitivity"));
    saved_dictionary_ = dynamic_dictionary_limit();
    saved_memory_ = dynamic_memory_limit();
    SwitchBlock fresh = {};
    for (uint8_t& b : fresh.lower) b = 1;
    switches() = fresh;
  }
  void TearDown() override {
    switches() = saved_;
    *tunable_word(find_tunable("case_sensitivity")) = saved_case_;
    set_dynamic_dictionary_limit(saved_dictionary_);
    set_dynamic_memory_limit(saved_memory_);
  }
  void set_case_sensitivity(bool on) { *tunable_word(find_tunable("case_sensitivity")) = on; }

  SwitchBlock saved_;
  uint32_t saved_case_, saved_dictionary_, saved_memory_;
};

TEST_F(SwitchTextSettings, NumberedSwitchesIgnoreLargeNumbers) {
  apply_switch_text("+3 +007 -31 99999999999999999999 +1");
  EXPECT_EQ(switches().numbered[3], 1);
  EXPECT_EQ(switches().numbered[7], 1);
  EXPECT_EQ(switches().numbered[1], 1);
  EXPECT_EQ(switches().numbered[31], 0);
}

TEST_F(SwitchTextSettings, NumericAndLowerCaseSwitchesWithoutFolding) {
  set_case_sensitivity(false);
  apply_switch_text("-e-i d12 l99 s5 +x d");
  EXPECT_FALSE(switch_on('e'));
  EXPECT_FALSE(switch_on('i'));
  EXPECT_TRUE(switch_on('x'));
  EXPECT_EQ(switches().d, 0u);  // the last d had no digits
  EXPECT_EQ(switches().l, 99u);
  EXPECT_EQ(switches().s, 5u);
  EXPECT_EQ(dynamic_dictionary_limit(), 0u);
  EXPECT_EQ(dynamic_memory_limit(), 99u);
}

// The numeric switches are clamped to the range of what they set; a number
// past 32 bits must not wrap round to a small one either.
TEST_F(SwitchTextSettings, NumericSwitchesAreClampedToTheirSettingsRange) {
  set_case_sensitivity(false);
  struct Case {
    const char* text;
    uint32_t d, l, s;
  };
  const Case cases[] = {
      {"d2147483647 l2147483647 s3145728", 2147483647u, 2147483647u, 3145728u},
      {"d2147483648 l4294967295 s3145729", 2147483647u, 2147483647u, 3145728u},
      {"d4294967296 l4294967297 s4294967296", 2147483647u, 2147483647u, 3145728u},
      {"d99999999999999999999 l18446744073709551617 s99999999999", 2147483647u, 2147483647u,
       3145728u},
  };
  for (const Case& c : cases) {
    apply_switch_text(c.text);
    EXPECT_EQ(switches().d, c.d) << c.text;
    EXPECT_EQ(switches().l, c.l) << c.text;
    EXPECT_EQ(switches().s, c.s) << c.text;
    EXPECT_EQ(dynamic_dictionary_limit(), c.d) << c.text;
    EXPECT_EQ(dynamic_memory_limit(), c.l) << c.text;
  }
}

}  // namespace
