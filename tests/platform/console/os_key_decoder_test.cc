// The terminal codec: key byte sequences to Win32 key events, and console
// attributes to SGR sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace platform {
namespace {

// One-letter names keep the table rows narrow and can be ORed, as in E | C for control left.
// Control and alt are expected as the left-hand flags, since the byte sequences do not tell which
// side was pressed.
constexpr uint32_t S = kShiftPressed;
constexpr uint32_t C = kLeftCtrlPressed;
constexpr uint32_t A = kLeftAltPressed;
constexpr uint32_t E = kEnhancedKey;

// One row of the table: the bytes a terminal sends and the key event they must give. The name only
// serves the failure trace.
struct KeyCase {
  const char* name;
  // A std::string rather than a char pointer, because control space is a single zero byte and its
  // length of 1 would be lost in a C string.
  std::string bytes;
  uint16_t vk;
  // Zero for keys that produce no character, such as the arrows. Control space also has 0 here, so
  // only its virtual key tells it apart.
  uint8_t ch;
  // Compared for equality, so a flag too many fails a row just as a missing one does.
  uint32_t state;
};

// Calls decode_key without its last argument, which leaves UTF-8 decoding off. The UTF-8 test
// calls decode_key itself for that reason.
DecodeStatus decode(const std::string& bytes, bool at_end, KeyEvent* key, size_t* used) {
  return decode_key(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at_end, key, used);
}

// Each row is a whole sequence that must decode to one key using every byte,
// whether or not more bytes may follow.
const KeyCase kKeys[] = {
    {"F1 SS3", "\x1bOP", kVkF1, 0, 0},
    {"F1 VT220", "\x1b[11~", kVkF1, 0, 0},
    {"F1 Linux console", "\x1b[[A", kVkF1, 0, 0},
    {"shift F1", "\x1b[1;2P", kVkF1, 0, S},
    {"control F1", "\x1b[1;5P", kVkF1, 0, C},
    {"alt F1", "\x1b[1;3P", kVkF1, 0, A},
    {"alt F1 by ESC prefix", "\x1b\x1bOP", kVkF1, 0, A},
    {"F11", "\x1b[23~", 0x7A, 0, 0},
    {"shift F11", "\x1b[23;2~", 0x7A, 0, S},
    {"control F11", "\x1b[23;5~", 0x7A, 0, C},
    {"alt F11", "\x1b[23;3~", 0x7A, 0, A},
    {"control shift F11", "\x1b[23;6~", 0x7A, 0, C | S},
    {"meta F11 as alt", "\x1b[23;9~", 0x7A, 0, A},
    {"control F11 rxvt", "\x1b[23^", 0x7A, 0, C},
    {"control shift F11 rxvt", "\x1b[23@", 0x7A, 0, C | S},
    {"F12", "\x1b[24~", 0x7B, 0, 0},
    {"F20", "\x1b[34~", 0x83, 0, 0},
    {"left", "\x1b[D", kVkLeft, 0, E},
    {"left application mode", "\x1bOD", kVkLeft, 0, E},
    {"shift left", "\x1b[1;2D", kVkLeft, 0, E | S},
    {"control left", "\x1b[1;5D", kVkLeft, 0, E | C},
    {"alt left", "\x1b[1;3D", kVkLeft, 0, E | A},
    {"alt left by ESC prefix", "\x1b\x1b[D", kVkLeft, 0, E | A},
    {"shift left rxvt", "\x1b[d", kVkLeft, 0, E | S},
    {"control left rxvt", "\x1bOd", kVkLeft, 0, E | C},
    {"up", "\x1b[A", kVkUp, 0, E},
    {"down", "\x1b[B", kVkDown, 0, E},
    {"right", "\x1b[C", kVkRight, 0, E},
    {"home", "\x1b[H", kVkHome, 0, E},
    {"home VT220", "\x1b[1~", kVkHome, 0, E},
    {"home rxvt", "\x1b[7~", kVkHome, 0, E},
    {"home application mode", "\x1bOH", kVkHome, 0, E},
    {"shift home", "\x1b[1;2H", kVkHome, 0, E | S},
    {"control home", "\x1b[1;5H", kVkHome, 0, E | C},
    {"alt home", "\x1b[1;3H", kVkHome, 0, E | A},
    {"end", "\x1b[F", kVkEnd, 0, E},
    {"insert", "\x1b[2~", kVkInsert, 0, E},
    {"page up", "\x1b[5~", kVkPrior, 0, E},
    {"page down", "\x1b[6~", kVkNext, 0, E},
    {"delete", "\x1b[3~", kVkDelete, 0, E},
    {"shift delete", "\x1b[3;2~", kVkDelete, 0, E | S},
    {"control delete", "\x1b[3;5~", kVkDelete, 0, E | C},
    {"control delete rxvt", "\x1b[3^", kVkDelete, 0, E | C},
    {"alt delete", "\x1b[3;3~", kVkDelete, 0, E | A},
    {"keypad 5", "\x1b[E", kVkClear, 0, 0},
    {"return", "\r", kVkReturn, 0x0D, 0},
    {"control return (line feed)", "\n", kVkReturn, 0x0A, C},
    {"alt return", "\x1b\r", kVkReturn, 0x0D, A},
    {"shift return (modifyOtherKeys)", "\x1b[27;2;13~", kVkReturn, 0x0D, S},
    {"control return (modifyOtherKeys)", "\x1b[27;5;13~", kVkReturn, 0x0A, C},
    {"keypad enter", "\x1bOM", kVkReturn, 0x0D, E},
    {"tab", "\t", kVkTab, 0x09, 0},
    {"shift tab", "\x1b[Z", kVkTab, 0x09, S},
    {"control tab (modifyOtherKeys)", "\x1b[27;5;9~", kVkTab, 0x09, C},
    {"alt tab", "\x1b\t", kVkTab, 0x09, A},
    {"a", "a", 'A', 'a', 0},
    {"shift a", "A", 'A', 'A', S},
    {"control a", "\x01", 'A', 0x01, C},
    {"alt a", "\x1b" "a", 'A', 'a', A},
    {"alt shift a", "\x1b" "A", 'A', 'A', A | S},
    {"control a (CSI u)", "\x1b[97;5u", 'A', 0x01, C},
    {"control z", "\x1a", 'Z', 0x1A, C},
    {"digit", "7", '7', '7', 0},
    {"shifted digit", "!", '1', '!', S},
    {"space", " ", kVkSpace, ' ', 0},
    {"control space", std::string(1, '\0'), kVkSpace, 0, C},
    {"slash", "/", kVkOem2, '/', 0},
    {"question mark", "?", kVkOem2, '?', S},
    {"tilde", "~", kVkOem3, '~', S},
    {"backspace", "\x7f", kVkBack, 0x08, 0},
    {"control backspace", "\x08", kVkBack, 0x7F, C},
    {"alt backspace", "\x1b\x7f", kVkBack, 0x08, A},
    {"control backslash", "\x1c", kVkOem5, 0x1C, C},
    {"upper-half byte", "\xe9", 0, 0xE9, 0},
};

TEST(KeyDecoder, DecodesEachSequenceToItsKey) {
  for (const KeyCase& c : kKeys) {
    // A complete sequence must not depend on the quiet flag: with false it may not ask for more
    // bytes, and with true it may not be cut short.
    for (bool at_end : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (at_end ? " (at end)" : ""));
      KeyEvent key;
      size_t used = 0;
      ASSERT_EQ(decode(c.bytes, at_end, &key, &used), DecodeStatus::kKey);
      // The caller advances by this count. If control F11, ESC [23;5~, used fewer than its 7
      // bytes, the tail would be read as typed characters.
      EXPECT_EQ(used, c.bytes.size());
      EXPECT_EQ(key.virtual_key, c.vk);
      EXPECT_EQ(key.character, c.ch);
      EXPECT_EQ(key.control_state, c.state);
      EXPECT_TRUE(key.key_down);
    }
  }
}

// Decodes a whole buffer as the console does once the terminal went quiet.
std::vector<KeyEvent> decode_all(const std::string& bytes, std::vector<size_t>* skipped = nullptr) {
  std::vector<KeyEvent> keys;
  size_t at = 0;
  // Each round decodes the bytes from the current offset on and moves the offset by what was used,
  // so keys and dropped sequences come out in input order.
  while (at < bytes.size()) {
    KeyEvent key;
    size_t used = 0;
    DecodeStatus s = decode(bytes.substr(at), true, &key, &used);
    // With the quiet flag set there is nothing left to wait for, so the decoder has to settle on a
    // key or a skip.
    EXPECT_NE(s, DecodeStatus::kNeedMore);
    EXPECT_GT(used, 0u);
    // The EXPECT above records a failure but does not stop, so without this break a count of zero
    // would loop for ever.
    if (used == 0) break;
    if (s == DecodeStatus::kKey) keys.push_back(key);
    // One entry per dropped sequence, holding its length, lets a caller see whether junk went in
    // one piece or in several.
    if (s == DecodeStatus::kSkipped && skipped) skipped->push_back(used);
    at += used;
  }
  return keys;
}

TEST(KeyDecoder, SplitsABufferOfSeveralKeys) {
  std::vector<KeyEvent> keys = decode_all("a\x1b[Ab\x1b[1;5D\r\x1bOQ");
  // Must be an ASSERT, since the lines below index the vector up to 5.
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0].virtual_key, 'A');
  EXPECT_EQ(keys[1].virtual_key, kVkUp);
  EXPECT_EQ(keys[2].character, 'b');
  EXPECT_EQ(keys[3].virtual_key, kVkLeft);
  EXPECT_EQ(keys[3].control_state, E | C);
  EXPECT_EQ(keys[4].virtual_key, kVkReturn);
  EXPECT_EQ(keys[5].virtual_key, kVkF1 + 1);
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceUntilTheTerminalIsQuiet) {
  // The expected outcome for an unfinished sequence once the terminal is quiet. The vk and state
  // fields count only in rows that end as a key; in skipped rows they are fillers.
  struct Prefix {
    std::string bytes;
    DecodeStatus at_end;  // what the bytes are once nothing more comes
    size_t used;
    uint16_t vk;
    uint32_t state;
  };
  const Prefix kPrefixes[] = {
      {"\x1b", DecodeStatus::kKey, 1, kVkEscape, 0},
      {"\x1b\x1b", DecodeStatus::kKey, 2, kVkEscape, A},
      {"\x1b[", DecodeStatus::kKey, 2, kVkOem4, A},       // alt [
      {"\x1bO", DecodeStatus::kKey, 2, 'O', A | S},      // alt shift o
      {"\x1b[1;", DecodeStatus::kSkipped, 4, 0, 0},
      {"\x1b[23", DecodeStatus::kSkipped, 4, 0, 0},
      {"\x1b[[", DecodeStatus::kSkipped, 3, 0, 0},
      {"\x1bO5", DecodeStatus::kSkipped, 3, 0, 0},
  };
  for (const Prefix& p : kPrefixes) {
    // Leaves out the leading ESC so that it does not reach the test log raw.
    SCOPED_TRACE(p.bytes.substr(1));
    KeyEvent key;
    size_t used = 0;
    // The same bytes are decoded twice and only the quiet flag differs. A lone ESC must first
    // wait, as it may begin an arrow key, and becomes Escape only on the second call.
    EXPECT_EQ(decode(p.bytes, false, &key, &used), DecodeStatus::kNeedMore);
    ASSERT_EQ(decode(p.bytes, true, &key, &used), p.at_end);
    EXPECT_EQ(used, p.used);
    if (p.at_end == DecodeStatus::kKey) {
      EXPECT_EQ(key.virtual_key, p.vk);
      EXPECT_EQ(key.control_state, p.state);
    }
  }
}

TEST(KeyDecoder, DropsSequencesThatAreNoKeyAndGoesOn) {
  // Terminal reports, a mouse report, bracketed paste markers, an unknown
  // number and a sequence broken off by a control byte: each is dropped
  // whole and the key after it still comes through.
  const std::string kJunk[] = {
      "\x1b[?1;2c", "\x1b[<0;3;4M", "\x1b[200~", "\x1b[99~", "\x1b[1;5X", "\x1bOz", "\x1b[[Z",
  };
  for (const std::string& junk : kJunk) {
    SCOPED_TRACE(junk.substr(1));
    std::vector<size_t> skipped;
    // The q shows where the junk ended: a drop that is too long swallows it, and one that is too
    // short yields extra keys before it.
    std::vector<KeyEvent> keys = decode_all(junk + "q", &skipped);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].character, 'q');
    // Exactly one skip of the full length is accepted. For ESC [200~ that is a single entry of 6,
    // not two entries adding up to 6.
    EXPECT_EQ(skipped, std::vector<size_t>{junk.size()});
  }
  // The carriage return breaks off the sequence but is not part of it, so it must survive as the
  // Return key.
  std::vector<KeyEvent> keys = decode_all("\x1b[1\r");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].virtual_key, kVkReturn);
}

TEST(KeyDecoder, GivesUpOnAnEndlessSequence) {
  // A runaway parameter string must not keep the decoder waiting for ever.
  std::string runaway = "\x1b[" + std::string(100, '1');
  KeyEvent key;
  size_t used = 0;
  // More bytes may follow here, yet the answer must not be kNeedMore, or the buffer would grow as
  // long as digits arrive.
  ASSERT_EQ(decode(runaway, false, &key, &used), DecodeStatus::kSkipped);
  // The exact cut is left open: more than the two bytes of ESC [ and at most 32 of the 102 given.
  EXPECT_GT(used, 2u);
  EXPECT_LE(used, 32u);
}

TEST(KeyDecoder, TakesAUtf8SequenceAsOneCharacterFromAUtf8Terminal) {
  struct Row {
    std::string bytes;
    bool at_end;
    DecodeStatus status;
    size_t used;
    uint8_t ch;
    uint32_t state;
  };
  const Row kRows[] = {
      {"\xc3\xa9", false, DecodeStatus::kKey, 2, 0xE9, 0},          // e acute, U+00E9
      {"\xc2\xa0", false, DecodeStatus::kKey, 2, 0xA0, 0},          // no-break space
      {"\xe2\x82\xac", false, DecodeStatus::kKey, 3, '?', 0},      // euro sign, beyond U+00FF
      {"\xf0\x9f\x98\x80", false, DecodeStatus::kKey, 4, '?', 0},  // beyond the BMP
      {"\x1b\xc3\xa9", false, DecodeStatus::kKey, 3, 0xE9, A},      // with alt
      {"\xc3", false, DecodeStatus::kNeedMore, 0, 0, 0},            // the rest may follow
      {"\xe2\x82", true, DecodeStatus::kSkipped, 2, 0, 0},          // and never did
      {"\xc3" "A", false, DecodeStatus::kKey, 1, 0xC3, 0},           // not UTF-8: the byte
      {"\xa9", false, DecodeStatus::kKey, 1, 0xA9, 0},               // a stray continuation
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::PrintToString(r.bytes));
    KeyEvent key;
    size_t used = 0;
    // The final true turns UTF-8 on. For C3 A9 the payload bits 3 and 29 hex join as 3 * 64 + 41 =
    // 233, which is E9.
    ASSERT_EQ(decode_key(reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size(), r.at_end,
                         &key, &used, true),
              r.status);
    // No key exists yet and nothing was consumed, so the remaining fields of such a row mean
    // nothing.
    if (r.status == DecodeStatus::kNeedMore) continue;
    EXPECT_EQ(used, r.used);
    if (r.status != DecodeStatus::kKey) continue;
    // These characters carry no virtual key. That also separates the '?' put in for the euro sign
    // from a typed question mark, which has kVkOem2 and shift.
    EXPECT_EQ(key.virtual_key, 0);
    EXPECT_EQ(key.character, r.ch);
    EXPECT_EQ(key.control_state, r.state);
  }
  // Without UTF-8 each byte is a character of its own.
  KeyEvent key;
  size_t used = 0;
  ASSERT_EQ(decode("\xc3\xa9", false, &key, &used), DecodeStatus::kKey);
  // Only the C3 is taken; the A9 stays in the buffer for the next call.
  EXPECT_EQ(used, 1u);
  EXPECT_EQ(key.character, 0xC3);
}

// The low four bits are the foreground and the next four the background, each with blue 1, green
// 2, red 4 and bright 8. SGR counts red 1 and blue 4, so those two swap. In 1E the foreground E is
// bright red plus green, giving 93, and the background 1 is blue, giving 44. Each sequence starts
// with 0, a reset, so it does not depend on the colours set before it.
TEST(AttributeCodec, ShowsConsoleAttributesAsSgrColours) {
  struct Row {
    uint16_t attr;
    const char* sgr;
  };
  const Row kRows[] = {
      {0x07, "\x1b[0;37;40m"},           // white on black
      {0x00, "\x1b[0;30;40m"},           // black on black
      {0x04, "\x1b[0;31;40m"},           // red on black
      {0x40, "\x1b[0;30;41m"},           // black on red
      {0x01, "\x1b[0;34;40m"},           // blue: ANSI numbers red first
      {0x02, "\x1b[0;32;40m"},
      {0x03, "\x1b[0;36;40m"},           // cyan
      {0x05, "\x1b[0;35;40m"},           // magenta
      {0x06, "\x1b[0;33;40m"},           // yellow (brown)
      {0x14, "\x1b[0;31;44m"},           // red on blue
      {0x0F, "\x1b[0;97;40m"},           // bright white
      {0x1E, "\x1b[0;93;44m"},           // bright yellow on blue
      {0xF0, "\x1b[0;30;107m"},          // black on bright white
      {0x4007, "\x1b[0;7;37;40m"},       // reverse video
      {0x8007, "\x1b[0;4;37;40m"},       // underscore
      {0x0C07, "\x1b[0;37;40m"},         // grid lines have no terminal form
  };
  for (const Row& r : kRows) {
    // The trace prints the attribute in decimal, so a failure in row 0x1E shows as 30.
    SCOPED_TRACE(r.attr);
    EXPECT_EQ(sgr_for_attribute(r.attr), r.sgr);
  }
}

}  // namespace
}  // namespace platform
