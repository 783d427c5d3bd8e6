/*
 * Checks how query_file fills in an FCD from what is on disk: from a header at the start of the
 * data file, or from an .idx file beside it. The return value tells success (0), an unrecognised
 * file (-1) and a packed file status apart.
 */
#include <gtest/gtest.h>

#include "filehandler/frontend/file_query.h"
#include "tests/filehandler/fcd_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Sets the two leading bytes and the three fields the test reads back; the rest of the 128 bytes
// stay zero.
std::string file_header(uint8_t organisation, uint8_t format, uint8_t recording) {
  std::string h(128, '\0');
  h[0] = 0x30;
  h[1] = 0x7E;
  h[39] = static_cast<char>(organisation);
  h[43] = static_cast<char>(format);
  h[48] = static_cast<char>(recording);
  return h;
}

TEST(FileQuery, OrganisationFormatAndRecordingModeFromTheFileHeader) {
  qxtest::TempDir dir;
  qxtest::write_file(dir.file("seq.dat"), file_header(1, 3, 1) + "records");
  qxtest::FcdFile f(dir.file("seq.dat"), 10, qx::fh::kOrganisationFromFile);
  EXPECT_EQ(qx::fh::query_file(&f.fcd()), 0);
  EXPECT_EQ(f.fcd().organisation, 1);
  EXPECT_EQ(f.fcd().file_format, 3);
  EXPECT_EQ(f.fcd().recording_mode, 1);
}

TEST(FileQuery, IndexDictionaryMakesAnIndexedFile) {
  qxtest::TempDir dir;
  qxtest::write_file(dir.file("ix.dat"), "plain data");
  // The explicit length is needed because byte 6 is zero and would otherwise end the string before
  // byte 7, which carries the format.
  qxtest::write_file(dir.file("ix.idx"), std::string("\xFE\x53\x02\x02\x04\x04\x00\x01", 8));
  qxtest::FcdFile f(dir.file("ix.dat"), 10, qx::fh::kOrganisationFromFile);
  EXPECT_EQ(qx::fh::query_file(&f.fcd()), 0);
  EXPECT_EQ(f.fcd().organisation, qx::fh::kIndexed);
  EXPECT_EQ(f.fcd().file_format, 1) << "bit 0 of dictionary byte 7";
}

TEST(FileQuery, UnrecognisedAndMissingFiles) {
  qxtest::TempDir dir;
  qxtest::write_file(dir.file("text.dat"), "just text\r\n");
  qxtest::FcdFile plain(dir.file("text.dat"), 10, qx::fh::kRecordSequential);
  EXPECT_EQ(qx::fh::query_file(&plain.fcd()), -1);
  qxtest::FcdFile missing(dir.file("none.dat"), 10, qx::fh::kRecordSequential);
  // 0x390D is status 9/013 in one number: 0x39 is the character '9' and 0x0D is 13.
  EXPECT_EQ(qx::fh::query_file(&missing.fcd()), 0x390D);
  qxtest::FcdFile device("NUL", 10, qx::fh::kRecordSequential);
  EXPECT_EQ(qx::fh::query_file(&device.fcd()), 0) << "only disk files are examined";
}

}  // namespace
