/*
 * Applies switch texts to the global switch block and reads back the bytes they change. The
 * fixture saves the block, zeroes it for each case and restores it afterwards, so a case starts
 * with everything off.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/switches.h"

namespace {

class SwitchText : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qx::rt::switches();
    std::memset(&qx::rt::switches(), 0, sizeof(qx::rt::SwitchBlock));
  }
  void TearDown() override { qx::rt::switches() = saved_; }
  qx::rt::SwitchBlock saved_;
};

uint8_t upper(char c) { return qx::rt::switches().upper[c - 'A']; }

TEST_F(SwitchText, LetterBitsNumbersAndSense) {
  qx::rt::switches().upper['F' - 'A'] = 1;
  qx::rt::apply_switch_text("+K4-F");
  // The digit after a letter is a bit number, so K4 sets 1 << 4 = 0x10; F has no digit and its "-"
  // clears bit 0.
  EXPECT_EQ(upper('K'), 0x10);
  EXPECT_EQ(upper('F'), 0x00);

  qx::rt::apply_switch_text("+7 31 32 -7");
  // The text is applied from left to right, so the later -7 undoes +7, while 31 without a sign is
  // switched on.
  EXPECT_EQ(qx::rt::switches().numbered[7], 0);
  EXPECT_EQ(qx::rt::switches().numbered[31], 1);

  qx::rt::apply_switch_text("Q8 T9 A123");  // 8 and 9 mean bit 0; further digits skipped
  EXPECT_EQ(upper('Q'), 0x01);
  EXPECT_EQ(upper('T'), 0x01);
  EXPECT_EQ(upper('A'), 0x02);
  EXPECT_EQ(qx::rt::switches().numbered[23], 0);
}

TEST_F(SwitchText, LowerCaseIsFoldedWhileCaseSensitivityIsOn) {
  // Folding depends on this setting, so the test stops here if it is off.
  ASSERT_TRUE(qx::rt::case_sensitivity());
  qx::rt::apply_switch_text("+k2 d500 ?*");
  EXPECT_EQ(upper('K'), 0x04);
  EXPECT_EQ(upper('D'), 0x20);  // d folded to D: 5 is the bit number, "00" skipped
  EXPECT_EQ(qx::rt::switches().d, 0u);
  EXPECT_EQ(qx::rt::switches().lower['k' - 'a'], 0);
}

TEST_F(SwitchText, SwitchBitAndSwitchOnReadTheBlock) {
  qx::rt::apply_switch_text("S5");
  EXPECT_TRUE(qx::rt::switch_bit('S', 5));
  EXPECT_FALSE(qx::rt::switch_bit('S', 4));
  // Upper and lower case are separate switches when read, so S5 does not show under "s".
  EXPECT_FALSE(qx::rt::switch_bit('s', 5));
  EXPECT_FALSE(qx::rt::switch_on('i'));
  qx::rt::switches().lower['i' - 'a'] = 1;
  EXPECT_TRUE(qx::rt::switch_on('i'));
}

}  // namespace
