// The console window's tables: attribute words, keyboard codes, the key
// queue, message box kinds, the cursor shape.
#include <gtest/gtest.h>

#include <cstdio>

#include "console/attribute_word.h"
#include "console/key_queue.h"
#include "console/keyboard_codes.h"
#include "console/message_box.h"
#include "console/screen_operations.h"

namespace qx::con {
namespace {

using platform::KeyEvent;

// Checks the console's conversion tables and its key queue against literal values. Most tests run
// a list of cases through one function, and the attribute words are also converted back to prove
// that nothing is lost. The keyboard tests build their events with key(), and KeyQueue is the one
// object here whose result depends on earlier calls. This constant is a red foreground at full
// strength, the value 7 in a three-bit field.
constexpr uint32_t kRedFg = 7u << kWordForegroundRed;

TEST(AttributeWord, ToConsoleAttribute) {
  // Attributes carry the foreground in the low four bits and the background in the next four, each
  // as blue 1, green 2, red 4 and bright 8. A non-zero strength switches a channel on, so green at
  // 2 plus bright background gives 0xA. The default attribute applies to an empty word; a word
  // with only ungiven colour bits gets white on black, 0x07. Underline and grid lines appear only
  // with dbcs set.
  struct Case {
    uint32_t word;
    bool dbcs;
    uint16_t attr;
  } cases[] = {
      {kRedFg | kWordForegroundGiven, false, 0x04},                 // red on black
      {kRedFg | kWordForegroundGiven | kWordReverse, false, 0x40},  // black on red
      {kRedFg, false, 0x07},                                        // foreground not given: white
      {kRedFg | kWordBackgroundGiven | (1u << kWordBackgroundBlue), false, 0x17},
      {kWordForegroundGiven | (1u << kWordForegroundGreen) | kWordBright, false, 0x0A},
      {kWordBrightBackground | kWordBackgroundGiven | (2u << kWordBackgroundGreen), false, 0xA7},
      {kWordForegroundGiven | kWordUnderline | kWordGridHorizontal | kWordGridLeft, false, 0x00},
      {kWordForegroundGiven | kWordUnderline | kWordGridHorizontal | kWordGridLeft, true, 0x8C00},
      {0, false, 0x1E},  // the console's default
  };
  for (const Case& c : cases) {
    EXPECT_EQ(word_to_console_attribute(c.word, 0x1E, c.dbcs), c.attr) << std::hex << c.word;
  }
}

TEST(AttributeWord, ReadBackGivesEveryConsoleAttribute) {
  for (uint32_t a = 0; a < 256; ++a) {
    // The word must mark both colours as given. Without that, the conversion back could fall to
    // defaults, and black on black (0) would not survive.
    uint32_t w = console_attribute_to_word(static_cast<uint16_t>(a), false);
    EXPECT_EQ(w & (kWordForegroundGiven | kWordBackgroundGiven),
              kWordForegroundGiven | kWordBackgroundGiven);
    EXPECT_EQ(word_to_console_attribute(w, 0, false), a) << a;
  }
  EXPECT_EQ(console_attribute_to_word(0x04, false),
            kWordForegroundGiven | kWordBackgroundGiven | kRedFg);
  // White on black with underline and both grid line bits. These survive the round trip only when
  // both conversions are told that dbcs is on.
  uint16_t dbcs_attr = 0x8C07;
  EXPECT_EQ(word_to_console_attribute(console_attribute_to_word(dbcs_attr, true), 0, true),
            dbcs_attr);
  EXPECT_EQ(console_attribute_to_word(dbcs_attr, false) & 0x3F, 0u);
}

TEST(KeyboardCodes, TheExampleRows) {
  struct Case {
    uint16_t vk;
    uint8_t normal, shift, control, alt;
  } cases[] = {
      {0x70, 0x3B, 0x54, 0x5E, 0x68},  // F1
      {0x7A, 0x85, 0x87, 0x89, 0x8B},  // F11
      {0x25, 0x4B, 0x34, 0x73, 0x9B},  // Left
      {0x24, 0x47, 0x37, 0x77, 0x97},  // Home
      {0x2E, 0x53, 0x2E, 0x93, 0xA3},  // Delete
      {0x0D, 0x1C, 0x0D, 0x0A, 0x1C},  // Return
      {0x09, 0x0F, 0x0F, 0x94, 0xA5},  // Tab
      {'A', 0x1E, 0x1E, 0x01, 0x1E},
  };
  // The code depends on the modifier, with no fixed offset between columns: F1 gives 0x3B, 0x54,
  // 0x5E and 0x68.
  for (const Case& c : cases) {
    KeyboardCodeRow r = keyboard_code_row(c.vk);
    EXPECT_EQ(r.code[kStateNormal], c.normal) << c.vk;
    EXPECT_EQ(r.code[kStateShift], c.shift) << c.vk;
    EXPECT_EQ(r.code[kStateControl], c.control) << c.vk;
    EXPECT_EQ(r.code[kStateAlt], c.alt) << c.vk;
  }
  int non_zero = 0;
  // The range runs past 255 so that key numbers beyond one byte are looked up too. The exact count
  // catches a row added or lost outside the examples above.
  for (int vk = 0; vk < 300; ++vk) {
    KeyboardCodeRow r = keyboard_code_row(static_cast<uint16_t>(vk));
    if (r.code[0] | r.code[1] | r.code[2] | r.code[3]) ++non_zero;
  }
  EXPECT_EQ(non_zero, 80);
}

// Leaves key_down at its default, which counts as pressed; a test that needs a release clears it
// itself.
KeyEvent key(uint16_t vk, uint8_t ch, uint32_t state) {
  KeyEvent k;
  k.virtual_key = vk;
  k.character = ch;
  k.control_state = state;
  return k;
}

TEST(KeyboardCodes, KeyValuesWithTheCharacterAdjustments) {
  using namespace platform;
  // The high byte is the code from the keyboard row and the low byte the character: 'a' gives 0x1E
  // and 0x61, so 0x1E61. Some characters are replaced: Ctrl+Backspace gives 0x7F, Ctrl+Return
  // 0x0A, and Tab with any of the modifiers 0.
  struct Case {
    KeyEvent k;
    uint16_t value;
  } cases[] = {
      {key(kVkBack, 0x08, 0), 0x0E08},
      {key(kVkBack, 0x08, kLeftCtrlPressed), 0x0E7F},
      {key(kVkBack, 0x08, kLeftAltPressed), 0x0E00},
      {key(kVkTab, 0x09, 0), 0x0F09},
      {key(kVkTab, 0x09, kShiftPressed), 0x0F00},
      {key(kVkTab, 0x09, kRightCtrlPressed), 0x9400},
      {key(kVkTab, 0x09, kRightAltPressed), 0xA500},
      {key(kVkReturn, 0x0D, 0), 0x1C0D},
      {key(kVkReturn, 0x0D, kLeftCtrlPressed), 0x0A0A},
      {key(kVkEscape, 0x1B, 0), 0x011B},
      {key(kVkEscape, 0x1B, kLeftAltPressed), 0x0100},
      {key(kVkF1, 0, kShiftPressed), 0x5400},
      // Alt wins over control, control over shift.
      {key(kVkF1, 0, kShiftPressed | kLeftCtrlPressed | kLeftAltPressed), 0x6800},
      {key(kVkF1, 0, kShiftPressed | kLeftCtrlPressed), 0x5E00},
      {key('A', 'a', 0), 0x1E61},
      {key('A', 0x01, kLeftCtrlPressed), 0x0101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_value(c.k), c.value) << std::hex << c.k.virtual_key << " " << c.k.control_state;
  }
}

TEST(KeyboardCodes, StateBitsAndWhatIsQueued) {
  using namespace platform;
  // One shift flag in the event maps to the left shift bit, and right control or left alt to the
  // general control and alt bits. The insert state comes from the second argument, not from the
  // event.
  EXPECT_EQ(keyboard_state_bits(kShiftPressed | kRightCtrlPressed | kLeftAltPressed, false),
            kKbLeftShift | kKbControl | kKbAlt);
  EXPECT_EQ(keyboard_state_bits(kCapsLockOn | kNumLockOn | kScrollLockOn, true),
            kKbInsert | kKbCapsLock | kKbNumLock | kKbScrollLock);
  // Pressing a modifier or lock key by itself, or letting any key go, must not reach the queue.
  EXPECT_FALSE(is_queued_key(key(kVkShift, 0, kShiftPressed)));
  EXPECT_FALSE(is_queued_key(key(kVkCapital, 0, 0)));
  KeyEvent released = key('A', 'a', 0);
  released.key_down = false;
  EXPECT_FALSE(is_queued_key(released));
  EXPECT_TRUE(is_queued_key(key('A', 'a', 0)));
}

TEST(KeyQueue, KeepsTheNewest128) {
  KeyQueue q;
  ASSERT_TRUE(q.allocate());
  // The key number equals the push order, so 0 to 128 makes 129 presses for 128 places and a lost
  // or swapped key can be recognised.
  for (int i = 0; i < 129; ++i) q.push(key(static_cast<uint16_t>(i), static_cast<uint8_t>(i), 0));
  EXPECT_EQ(q.count(), kKeyQueueSize);
  QueuedKey k;
  ASSERT_TRUE(q.pop(&k));
  EXPECT_EQ(k.virtual_key, 1) << "the first press is the one lost";
  int last = 1;
  while (q.pop(&k)) {
    EXPECT_EQ(k.virtual_key, last + 1);
    last = k.virtual_key;
  }
  // Together with the step-by-one check in the loop, this proves that keys 1 to 128 came out in
  // order without a gap.
  EXPECT_EQ(last, 128);
  EXPECT_FALSE(q.pop(&k));
  q.release();
  // Pushing after release() has to be harmless, and the key is simply not kept.
  q.push(key('A', 'a', 0));
  EXPECT_FALSE(q.pop(&k)) << "a released queue holds nothing";
}

TEST(MessageBoxKinds, ButtonsIconsAndResults) {
  using B = platform::MessageBoxButtons;
  using I = platform::MessageBoxIcon;
  using A = platform::MessageBoxAnswer;
  // Types 8 and 16 lie just past the groups 6 to 7 and 13 to 15 and fall back to a single OK
  // button.
  struct {
    int32_t type;
    B buttons;
  } types[] = {{0, B::kOk},           {5, B::kOk},       {6, B::kYesNo},     {7, B::kYesNo},
               {8, B::kOk},           {9, B::kOkCancel}, {13, B::kOkCancel}, {14, B::kYesNoCancel},
               {15, B::kYesNoCancel}, {16, B::kOk}};
  for (auto& t : types) EXPECT_EQ(buttons_for_box_type(t.type), t.buttons) << t.type;
  struct {
    int32_t kind;
    I icon;
  } icons[] = {
      {0, I::kNone}, {1, I::kInformation}, {2, I::kWarning}, {3, I::kNone}, {4, I::kError}};
  for (auto& i : icons) EXPECT_EQ(icon_for_kind(i.kind), i.icon) << i.kind;
  // The answers are separate bits, 1, 2, 4 and 8, and 0 stands for no answer.
  EXPECT_EQ(box_result(A::kOk), 1);
  EXPECT_EQ(box_result(A::kYes), 2);
  EXPECT_EQ(box_result(A::kNo), 4);
  EXPECT_EQ(box_result(A::kCancel), 8);
  EXPECT_EQ(box_result(A::kNone), 0);
}

TEST(CursorShape, HeightFromTheTwoBytes) {
  // Negative bytes are percentages and positive ones 128ths, so 127 becomes 99 and 64 becomes 50.
  // The height is a - b + 1 on those percentages: -50 and -10 give 50 - 10 + 1 = 41. A result of
  // 11 for -20 and -10 is raised to 17, but a below b gives 1, not 17.
  struct {
    int8_t a, b;
    int percent;
  } cases[] = {
      {-100, -1, 100},                  // percentages: 100 - 1 + 1
      {-50, -10, 41},  {-20, -10, 17},  // at least 17
      {-10, -20, 1},                    // a below b
      {127, 64, 50},                    // 128ths: 99 - 50 + 1
      {64, 64, 17},
  };
  for (auto& c : cases)
    EXPECT_EQ(cursor_height_percent(c.a, c.b), c.percent) << int(c.a) << "," << int(c.b);
}

}  // namespace
}  // namespace qx::con
