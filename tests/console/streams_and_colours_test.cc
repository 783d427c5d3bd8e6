// Line rules over real files, the double-byte table reader, colours by
// name and the attribute state.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/attribute_state.h"
#include "console/colour_names.h"
#include "console/dbcs_table.h"
#include "console/line_hooks.h"
#include "platform/file.h"
#include "runtime/big_endian.h"
#include "tests/support/temp_dir.h"

namespace qx::con {
namespace {

// Checks text line reading and writing, the double-byte table loader, colour lookup and the
// attribute state against exact expected bytes. The file-based tests build their input in a
// temporary directory. OpenFile ties a handle to a scope, so a written file is closed before it is
// read back. The binary calls use big-endian buffers, which the tests fill with request() or byte
// lists and decode with load_be16 and load_be32. Within the longer attribute tests the steps
// depend on each other, because one AttributeStates object carries its state from call to call.
struct OpenFile {
  explicit OpenFile(const std::string& path, bool write) {
    platform::OpenOptions o;
    o.access = write ? platform::kAccessWrite : platform::kAccessRead;
    o.disposition =
        write ? platform::Disposition::kCreateAlways : platform::Disposition::kOpenExisting;
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. After a failed open the test goes on and the destructor still runs.
    EXPECT_EQ(platform::open_file(path, o, &h), platform::kOk);
  }
  ~OpenFile() { platform::close_file(h); }
  platform::Handle h = platform::kNoHandle;
};

TEST(CrlfRules, WritesALineFeedAsCrLf) {
  qxtest::TempDir dir;
  std::string path = dir.file("out");
  {
    // The inner scope ends before read_file below, so the handle is closed by the time the
    // contents are compared.
    OpenFile f(path, true);
    EXPECT_EQ(write_crlf_text(f.h, "ABC\n", 4), platform::kOk);
    // Text without a line end adds nothing after it, so the next write continues the same line and
    // the file holds "deF".
    EXPECT_EQ(write_crlf_text(f.h, "de", 2), platform::kOk);
    // A line feed that already has its carriage return must not gain a second one: "F\r\n" stays
    // three bytes.
    EXPECT_EQ(write_crlf_text(f.h, "F\r\n", 3), platform::kOk);
    EXPECT_EQ(write_crlf_text(f.h, "\n", 1), platform::kOk);
  }
  EXPECT_EQ(qxtest::read_file(path), "ABC\r\ndeF\r\n\r\n");
}

// Every line the reader gives for `input` with an area of `width`, "[-1]"
// for the end.
std::string read_all_crlf(const std::string& input, size_t width) {
  qxtest::TempDir dir;
  std::string path = dir.file("in");
  qxtest::write_file(path, input);
  OpenFile f(path, false);
  CrlfLineReader reader(f.h);
  std::string got;
  // The bound stops a reader that fails to report the end. The text returned then has no "[-1]",
  // so the comparison fails instead of the test hanging.
  for (int i = 0; i < 20; ++i) {
    // The area must hold at least `width` bytes; the largest width passed in is 5000.
    char area[8192];
    int32_t n = reader.read_line(area, width);
    // The negative number itself goes into the text, so an error code other than -1 also shows up
    // as a mismatch.
    if (n < 0) return got + "[" + std::to_string(n) + "]";
    got += "[" + std::string(area, static_cast<size_t>(n)) + "]";
  }
  return got;
}

TEST(CrlfRules, ReadsLinesEndedByCrOrLf) {
  // With width 2, "xyz" loses its z and the next read starts at "ab". Byte 0x1A ends the input:
  // text before it still counts as a line, text after it is not seen. The literals are split after
  // \x1A because a hex escape would otherwise take in the following c, d, a and b as digits.
  struct {
    std::string input;
    size_t width;
    std::string lines;
  } cases[] = {
      {"xyz\r\nab\r\n", 2, "[xy][ab][-1]"},
      {"one\rtwo\nthree\r\n\r\nfour", 10, "[one][two][three][][four][-1]"},
      {"ab\x1A"
       "cd\n",
       10, "[ab][-1]"},
      {"\x1A"
       "ab\n",
       10, "[-1]"},
      {"", 10, "[-1]"},
      {"a\r", 10, "[a][-1]"},
  };
  for (auto& c : cases) EXPECT_EQ(read_all_crlf(c.input, c.width), c.lines) << c.input;
  // A line across the 4096-byte buffer's end, with its CR LF split over two fills.
  std::string long_line(CrlfLineReader::kBufferSize - 1, 'q');
  // The CR is the last byte of the first fill and the LF the first byte of the second. If the
  // reader forgot the CR between fills, an empty "[]" would appear before "[z]". Width 5000 keeps
  // the long line whole.
  EXPECT_EQ(read_all_crlf(long_line + "\r\nz\r\n", 5000), "[" + long_line + "][z][-1]");
}

TEST(StreamLines, KeepsTheAreaAndDropsTheRest) {
  qxtest::TempDir dir;
  std::string path = dir.file("in");
  qxtest::write_file(path, "xyz\nab\n\nlast");
  // Binary mode keeps the C library from translating line ends before the code under test sees
  // them.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char area[4];
  EXPECT_EQ(read_stream_line(f, area, 2), 2);
  EXPECT_EQ(std::string(area, 2), "xy");
  EXPECT_EQ(read_stream_line(f, area, 2), 2);
  EXPECT_EQ(std::string(area, 2), "ab");
  // An empty line gives 0, which is distinct from the -1 at the end of the file.
  EXPECT_EQ(read_stream_line(f, area, 2), 0);
  // A last line without a line feed still counts. Its four bytes fill the area completely, which
  // leaves no room for a terminator, so the string is built with an explicit length.
  EXPECT_EQ(read_stream_line(f, area, 4), 4);
  EXPECT_EQ(std::string(area, 4), "last");
  EXPECT_EQ(read_stream_line(f, area, 4), -1);
  std::fclose(f);
}

std::string hex_rgb(const Rgb16& c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04X %04X %04X", c.red, c.green, c.blue);
  return buf;
}

// The digits are split evenly among red, green and blue, and each group sits at the high end of
// its 16 bits: "#123456" gives 12, 34, 56 and so 1200 3400 5600. Counts that do not fit this, such
// as 2 or 5, and non-hex digits give 1. Trailing blanks are ignored.
TEST(ColourNames, HashForms) {
  ColourList list = ColourList::built_in();
  struct {
    const char* name;
    int32_t result;
    const char* rgb;
  } cases[] = {
      {"#f00", 0, "F000 0000 0000"},
      {"#F00  ", 0, "F000 0000 0000"},
      {"#123456", 0, "1200 3400 5600"},
      {"#abcdef012", 0, "ABC0 DEF0 0120"},
      {"#0123456789ab", 0, "0123 4567 89AB"},
      {"#12", 1, ""},
      {"#12345", 1, ""},
      {"#ggg", 1, ""},
  };
  for (auto& c : cases) {
    // Starting from 1 rather than 0 exposes a channel that was not written, since it would print
    // as 0001.
    Rgb16 rgb{1, 1, 1};
    EXPECT_EQ(colour_from_name(c.name, list, &rgb), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(hex_rgb(rgb), c.rgb) << c.name;
    }
  }
}

TEST(ColourNames, ListFromRgbText) {
  ColourList list = ColourList::parse(
      "! a comment line without numbers\n"
      "255 250 250\t\tsnow\n"
      "  0   0 128  Navy Blue   # the sailor's colour\n"
      "1 2 3 snow\n"
      "10 20\n"
      "30 40 50\n"
      "5 6 7 " +
      std::string(140, 'x') +
      "\n"
      "100 149 237 CornflowerBlue");
  // The four are snow, Navy Blue, the long x name and CornflowerBlue. The comment line, the
  // repeated snow, the line with two numbers and the line without a name add nothing.
  EXPECT_EQ(list.size(), 4u);
  Rgb16 rgb{};
  EXPECT_EQ(colour_from_name("snow", list, &rgb), 0);
  // Each 0 to 255 value becomes the high byte of its channel, so 250 (0xFA) reads FA00.
  EXPECT_EQ(hex_rgb(rgb), "FF00 FA00 FA00") << "the first definition counts";
  EXPECT_EQ(colour_from_name("NAVY BLUE  ", list, &rgb), 0);
  EXPECT_EQ(hex_rgb(rgb), "0000 0000 8000");
  EXPECT_EQ(colour_from_name("cornflowerblue", list, &rgb), 0);
  EXPECT_EQ(hex_rgb(rgb), "6400 9500 ED00");
  // The 140-character name was cut at the line limit of 132.
  EXPECT_EQ(colour_from_name(std::string(126, 'x'), list, &rgb), 0);
  EXPECT_EQ(colour_from_name(std::string(127, 'x'), list, &rgb), 1) << "longer than the longest";
  EXPECT_EQ(colour_from_name("mauve", list, &rgb), 1);
}

TEST(ColourNames, TheOperationWithoutAnRgbFile) {
  // The test programs have no rgb.txt beside them: the built-in list.
  uint8_t name[16] = {3, 'R', 'e', 'd'};
  uint8_t rgb[6] = {};
  EXPECT_EQ(colour_by_name(name, rgb), 0);
  EXPECT_EQ(load_be16(rgb), 0xFF00);
  EXPECT_EQ(load_be16(rgb + 2), 0);
  EXPECT_EQ(load_be16(rgb + 4), 0);
  uint8_t hash[8] = {4, '#', 'f', '0', '0'};
  EXPECT_EQ(colour_by_name(hash, rgb), 0);
  EXPECT_EQ(load_be16(rgb), 0xF000);
  uint8_t unknown[16] = {7, 'n', 'o', 'c', 'o', 'l', 'o', 'r'};
  EXPECT_EQ(colour_by_name(unknown, rgb), 1);
}

// Builds one table entry with the code page low byte first at offset 2. Each table gets its own
// value through the comparisons, which add 1 apiece: offset 304 holds fill, 560 fill + 1, 1072
// fill + 2 and 1102 fill + 3. The 0xEE elsewhere makes a read from before the tables stand out.
std::string dbcs_entry(uint16_t code_page, uint8_t fill) {
  std::string e(kDbcsEntrySize, static_cast<char>(0xEE));
  e[2] = static_cast<char>(code_page & 0xFF);
  e[3] = static_cast<char>(code_page >> 8);
  for (size_t i = 304; i < kDbcsEntrySize; ++i)
    e[i] = static_cast<char>(fill + (i >= 560) + (i >= 1072) + (i >= 1102));
  return e;
}

TEST(DbcsTable, LoadsTheEntryOfTheCodePage) {
  qxtest::TempDir dir;
  std::string path = dir.file("QXDBCS.TBL");
  // The wanted page comes second and twice, so the loader must step over 949 and take the first
  // 936, whose fill is 0x20 and not 0x30. The 100 trailing bytes are too short to be an entry.
  qxtest::write_file(path, dbcs_entry(949, 0x10) + dbcs_entry(936, 0x20) + dbcs_entry(936, 0x30) +
                               std::string(100, 'z'));
  DbcsTables t{};
  ASSERT_EQ(load_dbcs_table(path, 936, &t), DbcsLoad::kLoaded);
  // The first and last elements are checked to catch a table copied from a shifted offset or with
  // a wrong length.
  EXPECT_EQ(t.first_characters[0], 0x20);
  EXPECT_EQ(t.first_characters[255], 0x20);
  EXPECT_EQ(t.line_drawing[0], 0x21);
  EXPECT_EQ(t.line_drawing[511], 0x21);
  EXPECT_EQ(t.table_a[29], 0x22);
  EXPECT_EQ(t.table_b[0], 0x23);
  EXPECT_EQ(t.table_b[29], 0x23);
  DbcsTables untouched{};
  EXPECT_EQ(load_dbcs_table(path, 1252, &untouched), DbcsLoad::kNoMatch);
  EXPECT_EQ(untouched.first_characters[0], 0);
  EXPECT_EQ(load_dbcs_table(dir.file("missing.tbl"), 936, &t), DbcsLoad::kNoFile);
  EXPECT_FALSE(dbcs_table_wanted(true, 932));
  EXPECT_FALSE(dbcs_table_wanted(true, 942));
  EXPECT_FALSE(dbcs_table_wanted(false, 949));
  EXPECT_TRUE(dbcs_table_wanted(true, 949));
}

TEST(AttributeStates, QueryAndMatchOnTheConsoleColours) {
  AttributeStates s(console_screen_colours());
  uint8_t q[5];
  s.query(q);
  // The five bytes are a kind, a 16-bit colour count and two more single bytes. The kind is 2 for
  // this fixed palette, 3 for the changeable one and 1 for the default two-colour screen in the
  // tests below.
  EXPECT_EQ(q[0], 2);
  EXPECT_EQ(load_be16(q + 1), 16);
  EXPECT_EQ(q[3], 2);
  EXPECT_EQ(q[4], 8);
  // Exact blue (entry 1), a near red (entry 4), and pure red 0xFF0x whose low byte is dropped.
  uint8_t req[18] = {0x00, 0x00, 0x00, 0x00, 0x80, 0x12, 0x90, 0, 0x10,
                     0,    0x00, 0,    0xFF, 0x34, 0,    0,    0, 0};
  uint8_t ans[15] = {};
  // Each request takes 6 bytes and each answer 5: a 32-bit entry number and a flag that is 1 for
  // an inexact match. One inexact colour is enough to make the whole result inexact.
  EXPECT_EQ(s.match(3, req, ans), kColourInexact);
  EXPECT_EQ(req[5], 0) << "low bytes are cleared";
  EXPECT_EQ(req[13], 0);
  EXPECT_EQ(load_be32(ans), 1u);
  EXPECT_EQ(ans[4], 0);
  EXPECT_EQ(load_be32(ans + 5), 4u);
  EXPECT_EQ(ans[9], 1);
  EXPECT_EQ(load_be32(ans + 10), 12u);
  EXPECT_EQ(ans[14], 0);
  EXPECT_EQ(s.begin_change(), kColourFixed);
  EXPECT_EQ(s.end_change(), kColourNoChange);
  // Entry 4 is valid and entry 16 is one past the last of the 16 colours, so reading one number
  // succeeds and reading both fails.
  uint8_t nums[8] = {0, 0, 0, 4, 0, 0, 0, 16};
  uint8_t out[12] = {};
  EXPECT_EQ(s.read_colours(1, nums, out), kColourOk);
  EXPECT_EQ(load_be16(out), 0x8000);
  EXPECT_EQ(load_be16(out + 2), 0);
  EXPECT_EQ(s.read_colours(2, nums, out), kColourBadEntry);
}

TEST(AttributeStates, EqualDistancesGoToTheHighestEntry) {
  ScreenColours screen;
  screen.count = 3;
  screen.changeable = true;
  screen.bits = 8;
  screen.palette = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}};
  AttributeStates s(screen);
  // Red 10, green 10 is equally far from all three entries: red and green each differ by 10 from
  // (0,0), (20,0) and (0,20). Entry 2 must win.
  uint8_t req[6] = {10, 0, 10, 0, 0, 0};
  uint8_t ans[5] = {};
  EXPECT_EQ(s.match(1, req, ans), kColourInexact);
  EXPECT_EQ(load_be32(ans), 2u);
  uint8_t q[5];
  s.query(q);
  EXPECT_EQ(q[0], 3);
  EXPECT_EQ(s.begin_change(), kColourOk);
  EXPECT_TRUE(s.change_under_way());
  EXPECT_EQ(s.end_change(), kColourOk);
  EXPECT_EQ(s.end_change(), kColourNoChange);
}

TEST(AttributeStates, TwoColourScreen) {
  AttributeStates s(ScreenColours{});
  uint8_t q[5];
  s.query(q);
  // The explicit length is needed because the expected bytes contain zeros, which would otherwise
  // end the string.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(q), 5), std::string("\x01\x00\x02\x02\x00", 5));
  uint8_t nums[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  uint8_t out[12];
  ASSERT_EQ(s.read_colours(2, nums, out), kColourOk);
  EXPECT_EQ(load_be16(out), 0);
  EXPECT_EQ(load_be16(out + 6), 0xFF00);
}

// Fills one attribute record. Records are 12 bytes apart and the last three bytes are not written,
// which is why callers place the second one at rec + 12.
void request(uint8_t* rec, uint32_t fg, uint32_t bg, uint8_t flags) {
  store_be32(rec, fg);
  store_be32(rec + 4, bg);
  rec[8] = flags;
}

TEST(AttributeStates, SetReadSaveRestoreAndPrivateCopies) {
  AttributeStates s(console_screen_colours());
  EXPECT_TRUE(s.current_is_built_in());
  uint8_t num[2] = {0x41, 0x42};
  uint8_t rec[24] = {};
  request(rec, 4, 1, 0x05);     // red on blue, bright and reverse flags
  request(rec + 12, 15, 0, 0);  // bright white on black
  ASSERT_EQ(s.set_attributes(2, num, rec), kColourOk);
  EXPECT_FALSE(s.current_is_built_in()) << "a change makes a private copy";
  EXPECT_EQ(s.private_states(), 1u);
  // Each colour channel shrinks to three bits: 0x80 becomes 4 and 0xFF becomes 7. Dark red is thus
  // 4 at bit 26, the blue background 4 at bit 8, and the flags fill the low byte. Bright white
  // sets all nine foreground bits from bit 20.
  EXPECT_EQ(s.word(0x41), 0x80080000u | (4u << 26) | (4u << 8) | 0x05u);
  EXPECT_EQ(s.word(0x42), 0x80080000u | (0x1FFu << 20));
  uint8_t back[24];
  std::memset(back, 0xAA, sizeof back);
  ASSERT_EQ(s.read_attributes(2, num, back), kColourOk);
  EXPECT_EQ(load_be32(back), 4u);
  EXPECT_EQ(load_be32(back + 4), 1u);
  EXPECT_EQ(back[8], 0x05);
  EXPECT_EQ(back[9], 0xAA) << "the last three bytes are left alone";
  EXPECT_EQ(load_be32(back + 12), 15u);
  EXPECT_EQ(load_be32(back + 16), 0u);

  uintptr_t saved = s.save();
  EXPECT_EQ(s.current_uses(), 1);
  request(rec, 2, 0, 0);
  ASSERT_EQ(s.set_attributes(1, num, rec), kColourOk);
  EXPECT_EQ(s.private_states(), 2u) << "a state in use elsewhere is copied before a change";
  EXPECT_EQ(s.word(0x41), 0x80080000u | (4u << 23));
  ASSERT_EQ(s.restore(saved), kColourOk);
  EXPECT_EQ(s.private_states(), 1u) << "the unused private state is released";
  // The flags 0x05 are back, which shows that the change after save() did not reach the saved
  // state.
  EXPECT_EQ(s.word(0x41) & 0xFF, 0x05u);
  EXPECT_EQ(s.restore(12345), kColourBadState);
  s.reset();
  EXPECT_TRUE(s.current_is_built_in());
  EXPECT_EQ(s.private_states(), 0u);
  // Entry 16 is outside the palette. It must be refused before a private copy is made, otherwise
  // the last check would fail.
  request(rec, 16, 0, 0);
  EXPECT_EQ(s.set_attributes(1, num, rec), kColourBadEntry);
  EXPECT_TRUE(s.current_is_built_in()) << "a refused request changes nothing";
}

}  // namespace
}  // namespace qx::con
