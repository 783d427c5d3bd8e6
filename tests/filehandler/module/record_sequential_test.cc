// Record-sequential files of the module: whole file images, the header
// checks and the read rules.
#include <gtest/gtest.h>

#include "filehandler/module/byte_file.h"
#include "runtime/program_table.h"
#include "tests/filehandler/module/module_fixture.h"

namespace {

using qx::fh::kOpClose;
using qx::fh::kOpDelete;
using qx::fh::kOpOpenExtend;
using qx::fh::kOpOpenInput;
using qx::fh::kOpOpenIo;
using qx::fh::kOpOpenOutput;
using qx::fh::kOpReadNext;
using qx::fh::kOpRewrite;
using qxtest::ModuleFile;
using qxtest::ModuleTest;
using qxtest::read_file;
using qxtest::write_file;

// Taking integers allows zero bytes and values above 0x7F, which a plain string literal would end
// at or need casts for.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// The 128-byte header the module writes for a new variable-format file,
// with the creation stamp (22-35) taken from `actual` after checking that
// it is a date and a time of digits.
std::string expected_header(const std::string& actual, uint16_t max, uint16_t min) {
  // Bytes not set below must be zero in the file, since the callers compare the whole image.
  std::string h(128, '\0');
  // The file header starts like a record header, holding the length of what follows: 0x7E is 126,
  // or 128 less two bytes, and 0x7C is 124, or 128 less four. Maximum lengths from 4096 up use the
  // four-byte form.
  if (max < 4096) {
    h[0] = 0x30;
    h[1] = 0x7E;
  } else {
    h[0] = 0x30;
    h[3] = 0x7C;
  }
  h[8 + 33 - 22] = static_cast<char>(0x80);  // the FCD's status type, copied from offset 33
  // The stamp depends on the clock, so its digits are checked and then copied, which lets the rest
  // of the header be compared exactly. The caller must make sure that `actual` is long enough.
  for (int i = 22; i < 36; ++i) {
    EXPECT_TRUE(actual[i] >= '0' && actual[i] <= '9') << "stamp byte " << i;
    h[i] = actual[i];
  }
  h[37] = 0x3E;
  h[39] = 1;
  h[48] = 1;
  // The lengths are stored high byte first: 5000 is 0x1388, so bytes 56 and 57 become 0x13 and
  // 0x88.
  h[56] = static_cast<char>(max >> 8);
  h[57] = static_cast<char>(max);
  h[60] = static_cast<char>(min >> 8);
  h[61] = static_cast<char>(min);
  h[108] = 0x43;
  h[110] = 0x1F;
  h[111] = static_cast<char>(0xF7);
  return h;
}

TEST_F(ModuleTest, VariableFileImageWithTwoByteRecordHeaders) {
  ModuleFile f(path("v.dat"), 80, 1, 1, 10);
  // The records are shorter than the minimum of 10, and without this bit the writes would end with
  // 44.
  f.fcd().record_options |= qx::fh::kRecordNoMinimumCheck;
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write("abcde"), "00");
  ASSERT_EQ(f.write("1234567"), "00");
  ASSERT_EQ(f.write(""), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  std::string image = read_file(path("v.dat"));
  ASSERT_GE(image.size(), 128u);
  // Slots are filled with spaces to a multiple of four: 2 + 5 bytes take one space to reach 8, and
  // 2 + 7 take three to reach 12. The empty record still takes 8 bytes, not 4. The length in the
  // header counts the data without the filling.
  std::string expected = expected_header(image, 80, 10) +
                         bytes({0x40, 0x05}) + "abcde" + " " +
                         bytes({0x40, 0x07}) + "1234567" + "   " +
                         bytes({0x40, 0x00}) + "      ";
  EXPECT_EQ(image, expected);
}

TEST_F(ModuleTest, VariableFileImageWithFourByteRecordHeaders) {
  ModuleFile f(path("big.dat"), 5000, 1, 1, 0);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write("xyz"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  std::string image = read_file(path("big.dat"));
  ASSERT_GE(image.size(), 128u);
  // A maximum of 5000 calls for four-byte record headers, so "xyz" takes 4 + 3 bytes and one
  // space.
  EXPECT_EQ(image, expected_header(image, 5000, 0) + bytes({0x40, 0, 0, 3}) + "xyz ");
}

TEST_F(ModuleTest, VariableRecordsReadBackAndADeletedSlotIsSkipped) {
  ModuleFile f(path("d.dat"), 80, 1, 1, 0);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  for (const char* r : {"first", "second", "third"}) ASSERT_EQ(f.write(r), "00");
  ASSERT_EQ(f.op(kOpClose), "00");

  ASSERT_EQ(f.op(kOpOpenIo), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "second");
  // A sequential DELETE names no record; it removes the one just read, here "second".
  EXPECT_EQ(f.op(kOpDelete), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  std::string image = read_file(path("d.dat"));
  // The first slot takes 2 + 5 bytes and one space, so the second starts 8 bytes after the file
  // header. DELETE changes the type in the upper half of its first byte from 4 to 2 and keeps the
  // slot, so "third" does not move.
  EXPECT_EQ(static_cast<uint8_t>(image[128 + 8]), 0x20) << "the slot's type became 2";

  ASSERT_EQ(f.op(kOpOpenInput), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "first");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "third");
  // The first READ past the last record reports the end with 10; a further one has no position to
  // go on from and gives 46.
  EXPECT_EQ(f.op(kOpReadNext), "10");
  EXPECT_EQ(f.op(kOpReadNext), "46");
  ASSERT_EQ(f.op(kOpClose), "00");
}

TEST_F(ModuleTest, FixedRecordsBackToBack) {
  ModuleFile f(path("f.dat"), 4);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write("ab"), "00");
  ASSERT_EQ(f.write("cdef"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("f.dat")), "ab  cdef");
  ASSERT_EQ(f.op(kOpOpenExtend), "00");
  ASSERT_EQ(f.write("gh"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  // REWRITE replaces the record just read, so the four bytes "ab  " become "XY  " and the records
  // after it stay in place.
  ASSERT_EQ(f.write("XY", kOpRewrite), "00");
  EXPECT_EQ(f.op(kOpDelete), "9/161") << "fixed-format files have no DELETE";
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("f.dat")), "XY  cdefgh  ");
}

TEST_F(ModuleTest, ReversedReadsFromTheEnd) {
  write_file(path("r.dat"), "aaabbbccc");
  ModuleFile f(path("r.dat"), 3);
  ASSERT_EQ(f.op(qx::fh::kOpOpenInputReversed), "00");
  std::string got;
  while (f.op(kOpReadNext) == "00") got += f.record();
  // The loop stops at the first status other than 00. The records come last to first, but the
  // bytes within each keep their order.
  EXPECT_EQ(got, "cccbbbaaa");
  ASSERT_EQ(f.op(kOpClose), "00");
  // This file has no header either, yet the status is 37 and not 39: the refusal of REVERSED comes
  // ahead of the header's.
  ModuleFile v(path("r.dat"), 3, 1, 1);
  EXPECT_EQ(v.op(qx::fh::kOpOpenInputReversed), "37") << "not for variable records";
}

// The header of an existing variable file against the FCD.
TEST_F(ModuleTest, HeaderChecksGive39) {
  {
    ModuleFile w(path("h.dat"), 80, 1, 1, 10);
    ASSERT_EQ(w.op(kOpOpenOutput), "00");
    ASSERT_EQ(w.write("0123456789"), "00");
    ASSERT_EQ(w.op(kOpClose), "00");
  }
  // The file holds a maximum of 80 and a minimum of 10. For INPUT the FCD's maximum may be larger,
  // as with 100, but not smaller; for I-O it is the other way round, so 60 passes and 100 fails.
  // The minimum must agree exactly, as 9 against 10 shows.
  const struct {
    uint16_t open;
    uint16_t max;
    uint16_t min;
    uint8_t recording;
    const char* status;
  } cases[] = {
      {kOpOpenInput, 80, 10, 1, "00"},  {kOpOpenInput, 79, 10, 1, "39"},  // file's max above FCD's
      {kOpOpenInput, 100, 10, 1, "00"}, {kOpOpenIo, 100, 10, 1, "39"},    // FCD's max above file's
      {kOpOpenIo, 60, 10, 1, "00"},     {kOpOpenInput, 80, 9, 1, "39"},
      {kOpOpenInput, 80, 10, 0, "39"},  // recording mode differs
  };
  for (const auto& c : cases) {
    ModuleFile f(path("h.dat"), c.max, 1, c.recording, c.min);
    EXPECT_EQ(f.op(c.open), c.status) << std::hex << c.open << std::dec << " max " << c.max
                                       << " min " << c.min;
    // A refused OPEN leaves the FCD closed, so there is nothing to close in those cases.
    if (f.status_is_open()) f.op(kOpClose);
  }
  // With 200 bytes the file is longer than a header, so it is refused for what it holds and not
  // for being too short.
  write_file(path("plain.dat"), std::string(200, 'x'));
  ModuleFile p(path("plain.dat"), 80, 1, 1);
  EXPECT_EQ(p.op(kOpOpenInput), "39") << "variable format needs a header";
}

TEST_F(ModuleTest, ACutShortSlotIs9018) {
  {
    ModuleFile w(path("cut.dat"), 80, 1, 1);
    ASSERT_EQ(w.op(kOpOpenOutput), "00");
    ASSERT_EQ(w.write("complete"), "00");
    ASSERT_EQ(w.write("cut short here"), "00");
    ASSERT_EQ(w.op(kOpClose), "00");
  }
  std::string image = read_file(path("cut.dat"));
  // The second slot takes 2 + 14 = 16 bytes. Cutting 8 leaves its record header, which promises 14
  // bytes, with just 6 of them.
  write_file(path("cut.dat"), image.substr(0, image.size() - 8));
  ModuleFile f(path("cut.dat"), 80, 1, 1);
  // OPEN succeeds because the damage is found when the slot is read. After the failed READ the
  // position is lost, so the next one gives 46 instead of trying the slot again.
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.op(kOpReadNext), "9/018");
  EXPECT_EQ(f.op(kOpReadNext), "46");
  ASSERT_EQ(f.op(kOpClose), "00");
}

TEST_F(ModuleTest, RecordLengthLimitsOnWriteAndShortRecordsGive04) {
  {
    ModuleFile w(path("l.dat"), 80, 1, 1, 5);
    ASSERT_EQ(w.op(kOpOpenOutput), "00");
    ASSERT_EQ(w.write("abcdefghij"), "00");
    EXPECT_EQ(w.write("ab"), "44") << "below the minimum";
    // write() copies at most 80 bytes into the record area but stores 81 as the record length, and
    // that is the value the module refuses.
    EXPECT_EQ(w.write(std::string(81, 'z')), "44") << "above the maximum";
    w.fcd().record_options |= qx::fh::kRecordNoMinimumCheck;
    ASSERT_EQ(w.write("ab"), "00");
    ASSERT_EQ(w.op(kOpClose), "00");
  }
  ModuleFile f(path("l.dat"), 80, 1, 1, 5);
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "abcdefghij");
  // Status 04 still delivers the record, with its true length of 2. The bit that let the writer
  // store it is not set in this FCD.
  EXPECT_EQ(f.op(kOpReadNext), "04");
  EXPECT_EQ(f.record(), "ab");
  // The end comes after two records, so the two refused writes left nothing in the file.
  EXPECT_EQ(f.op(kOpReadNext), "10");
  ASSERT_EQ(f.op(kOpClose), "00");
}

// CODESET: called by name with a direction, a length and the record; this
// one flips bit 5 of every byte, which is its own inverse.
std::vector<uint8_t> g_directions;
// The length is a big-endian number of four bytes, and the record is changed where it stands. With
// the bit flipped, 'a' (0x61) becomes 'A' (0x41) and a space (0x20) becomes 0.
int32_t flip_codeset(int32_t, void** p) {
  g_directions.push_back(*static_cast<uint8_t*>(p[0]));
  uint32_t n = qx::load_be32(p[1]);
  auto* r = static_cast<uint8_t*>(p[2]);
  for (uint32_t i = 0; i < n; ++i) r[i] ^= 0x20;
  return 0;
}

TEST_F(ModuleTest, CodeSetConvertsACopyOnWriteAndTheRecordOnRead) {
  qx::rt::add_program_entry("CODESET", qx::rt::kEntryCode, reinterpret_cast<void*>(&flip_codeset));
  g_directions.clear();
  ModuleFile f(path("cs.dat"), 4);
  f.fcd().record_options |= qx::fh::kRecordCodeSet;
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write("abc"), "00");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.record_area()), 4), "abc ")
      << "the program's record is left as it was";
  ASSERT_EQ(f.op(kOpClose), "00");
  // The filling space is converted too and becomes a zero byte, so the expected string needs its
  // length given.
  EXPECT_EQ(read_file(path("cs.dat")), std::string("ABC\0", 4));
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "abc ");
  ASSERT_EQ(f.op(kOpClose), "00");
  // One call was made for the WRITE with direction 0 and one for the READ with direction 1.
  EXPECT_EQ(g_directions, (std::vector<uint8_t>{0, 1}));
}

TEST_F(ModuleTest, TheHeadersUserAreaAndFlush) {
  ModuleFile f(path("u.dat"), 40, 1, 1);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write("0123456789abcdefXYZ"), "00");
  // Operation 5 stores the first 16 bytes of the record area in the header, at offset 82. The area
  // still holds the record just written, so "XYZ" is left out.
  ASSERT_EQ(f.op(0x0005), "00");
  ASSERT_EQ(f.op(0x000C), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("u.dat")).substr(82, 16), "0123456789abcdef");
  ModuleFile g(path("u.dat"), 40, 1, 1);
  ASSERT_EQ(g.op(kOpOpenInput), "00");
  // Blanking the area first proves that the bytes come from the file, and the space expected in
  // the 17th place shows that operation 4 copies no more than 16.
  std::memset(g.record_area(), ' ', 40);
  ASSERT_EQ(g.op(0x0004), "00");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g.record_area()), 17), "0123456789abcdef ");
  // Reading the user area has not moved the position: READ NEXT still returns the first record.
  ASSERT_EQ(g.op(kOpReadNext), "00");
  EXPECT_EQ(g.record(), "0123456789abcdefXYZ");
  ASSERT_EQ(g.op(kOpClose), "00");
  ModuleFile fixed(path("fx.dat"), 40);
  ASSERT_EQ(fixed.op(kOpOpenOutput), "00");
  EXPECT_EQ(fixed.op(0x0004), "9/161") << "no header, no user area";
  ASSERT_EQ(fixed.op(kOpClose), "00");
}

// File format 14: a temporary file kept in a virtual file, never on disk;
// every OPEN makes it anew.
TEST_F(ModuleTest, TemporaryFilesLiveInAVirtualFile) {
  // A disk file of the same name stands by, so that a module that wrote to it or deleted it by
  // mistake would be noticed.
  write_file(path("tmp.dat"), "on disk");
  ModuleFile f(path("tmp.dat"), 4);
  f.fcd().file_format = qx::fh::kFormatTemporary;
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  EXPECT_EQ(f.fcd().file_format, qx::fh::kFormatTemporary);
  ASSERT_EQ(f.write("one"), "00");
  ASSERT_EQ(f.write("two"), "00");
  ASSERT_EQ(f.op(0x0000), "00");
  EXPECT_EQ(qx::load_be32(f.fcd().relative_key), 3u) << "two written: the next is the third";
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("tmp.dat")), "on disk") << "the disk file is not touched";
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  EXPECT_EQ(f.op(kOpReadNext), "10") << "opened anew and empty";
  // Even CLOSE with delete removes just the virtual file.
  ASSERT_EQ(f.op(qx::fh::kOpCloseAndDelete), "00");
  EXPECT_EQ(read_file(path("tmp.dat")), "on disk");
}

// A multiple-unit file: one volume with its 256-byte header, fixed records
// after it; the name word MULTI-REEL asks for it.
TEST_F(ModuleTest, AMultipleUnitVolumeAndItsHeader) {
  ModuleFile w(path("orders") + "[MULTI-REEL]", 10);
  ASSERT_EQ(w.op(kOpOpenOutput), "00");
  EXPECT_NE(w.fcd().file_options & qx::fh::kFileMultipleUnit, 0);
  ASSERT_EQ(w.write("first"), "00");
  ASSERT_EQ(w.write("second"), "00");
  ASSERT_EQ(w.op(kOpClose), "00");
  std::string image = read_file(path("orders"));
  ASSERT_EQ(image.size(), 256u + 20u);
  std::string name = path("orders").substr(0, 20);
  name.resize(20, ' ');
  // The header adds up to 256 bytes: 50 of title, 20 of name, 14 of date and time, 44 spaces, 18
  // and 12 bytes of number fields, 82 spaces and 16 of closing text. The 276 in it is the length
  // of the whole file, 256 + 2 * 10.
  std::string expected = std::string("QUANTRELLIX COBOL MULTIPLE UNIT FILE HEADER V2.0. ") + name +
                         image.substr(70, 14) + std::string(44, ' ') + "0001NN000000000276" +
                         "000010000010" + std::string(82, ' ') + " END OF HEADER. " +
                         "first     second    ";
  for (int i = 70; i < 84; ++i) EXPECT_TRUE(image[i] >= '0' && image[i] <= '9') << i;
  EXPECT_EQ(image, expected);

  ModuleFile r(path("orders") + "[MULTI-REEL]", 10);
  ASSERT_EQ(r.op(kOpOpenInput), "00");
  ASSERT_EQ(r.op(kOpReadNext), "00");
  EXPECT_EQ(r.record(), "first     ");
  ASSERT_EQ(r.op(kOpReadNext), "00");
  EXPECT_EQ(r.op(kOpReadNext), "10");
  EXPECT_EQ(r.op(0xFA84), "9/161") << "no further unit";
  ASSERT_EQ(r.op(kOpClose), "00");

  // Bytes 128 to 131 hold the volume number. The replacement is equally long, so the other fields
  // keep their places and the number alone is wrong.
  image.replace(128, 4, "0002");
  write_file(path("orders"), image);
  ModuleFile wrong(path("orders") + "[MULTI-REEL]", 10);
  EXPECT_EQ(wrong.op(kOpOpenInput), "9/218") << "the header of another volume";
}

}  // namespace
