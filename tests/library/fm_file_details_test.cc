// CBL_CHECK_FILE_EXIST and CBL_DELETE_FILE on real files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/byte_stream.h"
#include "library/file_details.h"
#include "library/os_error_map.h"
#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using qx::lib::FileDetailsRecord;
using qx::lib::status9;

// Both service calls take the name as a field that a space or a NUL ends, so the loop passes all
// four spellings against one file and expects the same record each time.
TEST(CheckFileExist, TheDetailsRecordOfAKnownFile) {
  qxtest::TempDir dir;
  std::string path = dir.file("known.dat");
  qxtest::write_file(path, std::string(1000, 'k'));
  ASSERT_EQ(platform::set_modified_time(path, {1995, 3, 3, 14, 5, 9}), platform::kOk);
  // Size 1000 is 0x03E8 as eight big-endian bytes, then day 3 and month 3, year 1995 as 0x07CB,
  // hour 14 as 0x0E, minute 5, second 9 and a zero byte.
  const uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0x03, 0xE8, 3, 3, 0x07, 0xCB, 0x0E, 5, 9, 0};
  for (const std::string& name : {path + " ", path + "\\ ", path + "/", path}) {
    FileDetailsRecord r;
    // The 0xEE fill proves that the zero bytes of the expected record were written and not just
    // left over.
    std::memset(&r, 0xEE, sizeof r);
    ASSERT_EQ(CBL_CHECK_FILE_EXIST(name.c_str(), &r), 0) << name;
    EXPECT_EQ(std::memcmp(&r, expected, 16), 0) << name;
  }
}

TEST(CheckFileExist, WhatIsNoRegularFileLeavesTheRecordAlone) {
  qxtest::TempDir dir;
  platform::create_directory(dir.file("sub"));
  const struct {
    const char* what;
    std::string name;
    // A directory gives -1; other failures give '9' (0x39) in the high byte and a number in the
    // low byte, so 0x390D is 9/013.
    int32_t result;
  } cases[] = {
      {"a directory", dir.file("sub"), -1},
      {"a directory with a separator", dir.file("sub") + "\\", -1},
      {"a lone separator (the root)", "/", -1},
      {"missing file", dir.file("missing"), 0x390D},
      {"missing directory on the way", dir.file("nodir") + "\\f", status9(9)},
      {"too long", dir.file(std::string(261, 'n')), status9(188)},
      {"standard output by name", ":CO:", status9(4)},
  };
  for (const auto& c : cases) {
    FileDetailsRecord r;
    std::memset(&r, 0xEE, sizeof r);
    EXPECT_EQ(CBL_CHECK_FILE_EXIST(c.name.c_str(), &r), c.result) << c.what;
    uint8_t untouched[16];
    std::memset(untouched, 0xEE, 16);
    EXPECT_EQ(std::memcmp(&r, untouched, 16), 0) << c.what;
  }
}

TEST(DeleteFile, DeletesAndMapsTheFailures) {
  qxtest::TempDir dir;
  std::string path = dir.file("gone.dat");
  qxtest::write_file(path, "x");
  std::string field = path + " trailing";
  EXPECT_EQ(CBL_DELETE_FILE(field.c_str()), 0);
  platform::FileDetails d;
  // Asking the platform layer directly keeps this check independent of the routine under test.
  EXPECT_EQ(platform::file_details(path, &d), platform::kErrorFileNotFound);
  EXPECT_EQ(CBL_DELETE_FILE(field.c_str()), 0x390D);

  // A file held open by a byte stream cannot go.
  qxtest::write_file(path, "x");
  uint8_t access = 3, deny = 3, device = 0, handle[4];
  ASSERT_EQ(CBL_OPEN_FILE(field.c_str(), &access, &deny, &device, handle), 0);
  int32_t st = CBL_DELETE_FILE(field.c_str());
  // Either answer is accepted: a sharing conflict maps to 65 and a denied access to 37.
  EXPECT_TRUE(st == status9(65) || st == status9(37)) << std::hex << st;
  EXPECT_EQ(CBL_CLOSE_FILE(handle), 0);
  // The same call succeeds once the handle is closed, so the open handle alone caused the refusal.
  EXPECT_EQ(CBL_DELETE_FILE(field.c_str()), 0);

  platform::create_directory(dir.file("sub"));
  EXPECT_EQ(CBL_DELETE_FILE(dir.file("sub").c_str()), status9(37)) << "a directory";
}

}  // namespace
