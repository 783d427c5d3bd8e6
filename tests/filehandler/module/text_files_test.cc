// Line-sequential files in the module, line-advancing and printer record
// files: whole images, and round trips with the built-in line handler.
#include <gtest/gtest.h>

#include "runtime/switches.h"
#include "tests/support/switch_guard.h"
#include "tests/filehandler/fcd_fixture.h"
#include "tests/filehandler/module/module_fixture.h"

namespace {

using qx::fh::kOpClose;
using qx::fh::kOpOpenExtend;
using qx::fh::kOpOpenInput;
using qx::fh::kOpOpenIo;
using qx::fh::kOpOpenOutput;
using qx::fh::kOpReadNext;
using qx::fh::kOpRewrite;
using qxtest::ModuleFile;
using qxtest::ModuleTest;
using qxtest::read_file;
using qxtest::SwitchGuard;
using qxtest::write_file;

// The records read from a module line-sequential file of `max` bytes.
std::vector<std::string> read_lines(const std::string& file, uint16_t max) {
  ModuleFile f(file, max, qx::fh::kLineSequential);
  std::vector<std::string> out;
  // A failed OPEN gives a list with one telling entry, so a comparison fails visibly instead of
  // looking like an empty file.
  if (f.op(kOpOpenInput) != "00") return {"<open failed>"};
  while (f.op(kOpReadNext) == "00") out.push_back(f.record());
  f.op(kOpClose);
  return out;
}

TEST_F(ModuleTest, LineImages) {
  // Trailing spaces are dropped, so 1023 spaces leave just a line end, while the leading space of
  // " x" stays. Null insertion puts a zero byte before 0x07. In the tab case the 15 spaces after
  // "A" run from column 1 to column 16, two tab stops, and become two tabs; the two spaces in "A
  // B" reach no tab stop and stay.
  const struct {
    const char* name;
    std::vector<std::string> records;
    uint8_t text_options;
    std::string image;
  } cases[] = {
      {"spaces", {std::string(1023, ' ')}, 0, "\r\n"},
      {"trailing", {"AB  ", "", " x"}, 0, "AB\r\n\r\n x\r\n"},
      {"lf only", {"a", "b"}, qx::fh::kTextLineFeedOnly, "a\nb\n"},
      {"nulls", {"a\x07z"}, qx::fh::kTextNullInsertion, std::string("a\0\x07z\r\n", 6)},
      {"tabs", {"A" + std::string(15, ' ') + "B", "A  B"}, qx::fh::kTextTabCompression,
       "A\t\tB\r\nA  B\r\n"},
  };
  for (const auto& c : cases) {
    // All cases write the same file, which OPEN OUTPUT empties each time. The length of 1023 is
    // what the first case needs.
    ModuleFile f(path("l.txt"), 1023, qx::fh::kLineSequential);
    f.fcd().text_options = c.text_options;
    ASSERT_EQ(f.op(kOpOpenOutput), "00") << c.name;
    for (const std::string& r : c.records) ASSERT_EQ(f.write(r), "00") << c.name;
    ASSERT_EQ(f.op(kOpClose), "00");
    EXPECT_EQ(read_file(path("l.txt")), c.image) << c.name;
  }
}

TEST_F(ModuleTest, TabCompressionUnderSwitchT) {
  SwitchGuard guard;
  // The switch alone must turn on compression; text_options is left as the fixture sets it.
  qx::rt::apply_switch_text("+T");
  ModuleFile f(path("t.txt"), 40, qx::fh::kLineSequential);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write("A" + std::string(15, ' ') + "B"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("t.txt")), "A\t\tB\r\n");
  std::vector<std::string> back = read_lines(path("t.txt"), 40);
  ASSERT_EQ(back.size(), 1u);
  // Reading expands the tabs again: the first fills up to column 8 and the second up to 16, where
  // "B" stands.
  EXPECT_EQ(back[0], "A" + std::string(15, ' ') + "B");
}

TEST_F(ModuleTest, LineReadingRules) {
  // The length 36 is given because the text contains a zero byte, at which a plain C string would
  // end. The lines end in CR LF, in a lone LF and, for the last, at the end of the file.
  write_file(path("r.txt"), std::string("0123456789ABC\r\nshort\nnulls \0\x0d!\r\nlast", 36));
  ModuleFile f(path("r.txt"), 10, qx::fh::kLineSequential);
  // With null insertion on, the zero byte is dropped and the 0x0D after it is data, not part of a
  // line end. The bit is added so that the rest of the status type stays.
  f.fcd().status_type |= qx::fh::kStatusNullInsertion;
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  std::vector<std::string> got;
  while (f.op(kOpReadNext) == "00") got.push_back(f.record());
  // The loop has already used up the end-of-file status, so one more read gives 46.
  EXPECT_EQ(f.op(kOpReadNext), "46");
  ASSERT_EQ(f.op(kOpClose), "00");
  // The first line has 13 characters for an area of 10, so it comes back as two records,
  // "0123456789" and "ABC".
  std::vector<std::string> expected = {"0123456789", "ABC", "short", std::string("nulls \x0d!", 8),
                                       "last"};
  EXPECT_EQ(got, expected);

  // A line that fills the area exactly is one record; an end marker ends
  // the data.
  write_file(path("m.txt"), "0123456789\r\nab\x1a" "cd\r\n");
  // The full ten-byte line is not followed by an empty record, and "cd" after the 0x1A is not
  // read.
  EXPECT_EQ(read_lines(path("m.txt"), 10), (std::vector<std::string>{"0123456789", "ab"}));
  write_file(path("tab.txt"), "a\tb\r\n");
  // The tab after "a" runs from column 1 to column 8, which gives seven spaces.
  EXPECT_EQ(read_lines(path("tab.txt"), 12),
            (std::vector<std::string>{"a       b"}));
}

TEST_F(ModuleTest, ExtendWritesOverAClosingEndMarker) {
  write_file(path("e.txt"), "one\r\n\x1a");
  ModuleFile f(path("e.txt"), 20, qx::fh::kLineSequential);
  ASSERT_EQ(f.op(kOpOpenExtend), "00");
  ASSERT_EQ(f.write("two"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  // The new record starts where the marker stood, and no new marker is written.
  EXPECT_EQ(read_file(path("e.txt")), "one\r\ntwo\r\n");
  // A text file of 128 bytes ending in several markers loses all of them.
  write_file(path("p.txt"), std::string(120, 'x') + "\r\n" + std::string(6, '\x1a'));
  ModuleFile g(path("p.txt"), 200, qx::fh::kLineSequential);
  ASSERT_EQ(g.op(kOpOpenExtend), "00");
  ASSERT_EQ(g.write("y"), "00");
  ASSERT_EQ(g.op(kOpClose), "00");
  // The three bytes of "y\r\n" replace six markers, so the file must also shrink, from 128 to 125
  // bytes. Writing over the markers alone would leave three of them behind.
  EXPECT_EQ(read_file(path("p.txt")), std::string(120, 'x') + "\r\ny\r\n");
}

TEST_F(ModuleTest, LineRewriteKeepsTheLineLength) {
  write_file(path("w.txt"), "abcdef\r\nxyz\r\n");
  ModuleFile f(path("w.txt"), 10, qx::fh::kLineSequential);
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  // The line in the file has six bytes, so "ab" is filled with four spaces and the following line
  // keeps its place.
  ASSERT_EQ(f.write("ab", kOpRewrite), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  // Seven bytes do not fit the three of "xyz". The REWRITE is refused with 44 and the line stays
  // as it was.
  EXPECT_EQ(f.write("toolong", kOpRewrite), "44");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("w.txt")), "ab    \r\nxyz\r\n");
}

// The module's line files and the built-in handler's read each other.
TEST_F(ModuleTest, RoundTripsWithTheBuiltInLineHandler) {
  // No record ends in a space: the writer drops trailing spaces, so such a record would not come
  // back equal from read_lines.
  std::vector<std::string> records = {"first line", "", "  indented", "last"};
  ModuleFile m(path("m2b.txt"), 30, qx::fh::kLineSequential);
  ASSERT_EQ(m.op(kOpOpenOutput), "00");
  for (const std::string& r : records) ASSERT_EQ(m.write(r), "00");
  ASSERT_EQ(m.op(kOpClose), "00");
  qxtest::FcdFile b(path("m2b.txt"), 30, qx::fh::kLineSequential);
  ASSERT_EQ(b.op(kOpOpenInput), "00");
  for (const std::string& r : records) {
    ASSERT_EQ(b.op(kOpReadNext), "00");
    // The built-in handler's record is compared at its full 30 bytes, filled with spaces, while
    // read_lines returns module records without the filling.
    EXPECT_EQ(b.record(), r + std::string(30 - r.size(), ' '));
  }
  EXPECT_EQ(b.op(kOpReadNext), "10");
  ASSERT_EQ(b.op(kOpClose), "00");

  qxtest::FcdFile w(path("b2m.txt"), 30, qx::fh::kLineSequential);
  ASSERT_EQ(w.op(kOpOpenOutput), "00");
  for (const std::string& r : records) ASSERT_EQ(w.write(r), "00");
  ASSERT_EQ(w.op(kOpClose), "00");
  EXPECT_EQ(read_lines(path("b2m.txt"), 30), records);
  EXPECT_EQ(read_file(path("b2m.txt")), read_file(path("m2b.txt")));
}

TEST_F(ModuleTest, LineAdvancingRecordFileImage) {
  for (bool lf_only : {false, true}) {
    ModuleFile f(path("adv.dat"), 8);
    f.fcd().file_options |= qx::fh::kFileTextLines;
    if (lf_only) f.fcd().text_options |= qx::fh::kTextLineFeedOnly;
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    ASSERT_EQ(f.write("ab"), "00");
    ASSERT_EQ(f.write("cd  e"), "00");
    ASSERT_EQ(f.op(kOpClose), "00");
    // The line feed comes before each record, so none follows the last one. With CR LF a lone CR
    // ends the file; with LF only, the file starts with two line feeds and ends with the text.
    // "ab" is not filled up to the record length of 8.
    EXPECT_EQ(read_file(path("adv.dat")), lf_only ? "\n\nab\ncd  e" : "\r\nab\r\ncd  e\r");
  }
}

// Printer format: the first byte of each record is its carriage control.
TEST_F(ModuleTest, PrinterRecordsInAsciiAndEbcdic) {
  const struct {
    bool ebcdic;
    std::string image;
  } cases[] = {
      {false, " line1  0line2  1page   -       -line3  +over   5chan   "},
      {true, "\x40line1  \xF0line2  \xF1page   \x60       \x60line3  \x4Eover   \xF5" "chan   "},
  };
  for (const auto& c : cases) {
    ModuleFile f(path("printout.dat"), 8);
    f.fcd().file_format = qx::fh::kFormatPrinter;
    f.fcd().record_options = qx::fh::kRecordPrinter | (c.ebcdic ? qx::fh::kRecordEbcdic : 0);
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    // The first byte of each text, "_", only holds the place of the control byte, which the module
    // overwrites: a space here, "0" for two lines, "1" for a page.
    ASSERT_EQ(f.write("_line1"), "00");  // a plain write: one line
    qx::store_be16(f.fcd().key_or_lines, 2);
    ASSERT_EQ(f.write("_line2", qx::fh::kOpWriteAfterLines), "00");
    ASSERT_EQ(f.write("_page", qx::fh::kOpWriteAfterPage), "00");
    qx::store_be16(f.fcd().key_or_lines, 6);  // a blank record for 3, then 3
    ASSERT_EQ(f.write("_line3", qx::fh::kOpWriteAfterLines), "00");
    // The line count stays in the FCD between writes, so it is set again before each write that
    // uses it. Zero lines give "+", an overprint.
    qx::store_be16(f.fcd().key_or_lines, 0);
    ASSERT_EQ(f.write("_over", qx::fh::kOpWriteAfterLines), "00");
    qx::store_be16(f.fcd().key_or_lines, 5);
    ASSERT_EQ(f.write("_chan", qx::fh::kOpWriteAfterChannel), "00");
    qx::store_be16(f.fcd().key_or_lines, 13);
    // Channel 13 is refused and the record is not written: the image ends with the record for
    // channel 5.
    EXPECT_EQ(f.write("_bad", qx::fh::kOpWriteAfterChannel), "9/100");
    ASSERT_EQ(f.op(kOpClose), "00");
    std::string image = read_file(path("printout.dat"));
    if (c.ebcdic) {
      // The blank record of an EBCDIC file is filled with EBCDIC spaces.
      std::string expected = c.image;
      // The blank record is the fourth of eight bytes each, so it starts at 24 with its control
      // byte and its filling is 25 to 31. The other records keep ASCII text and spaces; only their
      // control byte is EBCDIC.
      for (size_t i = 25; i < 32; ++i) expected[i] = '\x40';
      EXPECT_EQ(image, expected);
    } else {
      EXPECT_EQ(image, c.image);
    }
  }
}

}  // namespace
