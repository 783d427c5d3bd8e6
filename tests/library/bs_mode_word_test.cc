// The internal file routines opened by mode word, with position caching.
#include <gtest/gtest.h>

#include <string>

#include "library/mode_word_file.h"
#include "library/os_handle_table.h"
#include "platform/file_system.h"
#include "runtime/tunables.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qx::lib;

// Opens real files by mode word and checks what each mode does to the content, which opens can
// coexist, and where reads and writes land. A slot from mode_open carries the later calls until
// mode_close, after which a read reports an invalid handle. The table test gives each row its own
// directory and compares the content after the close. The position test runs with the tunable
// optimized_seeks on and off and expects the same bytes both times; just the reported position
// differs.
struct ModeCase {
  const char* what;
  bool exists;
  uint32_t mode;
  platform::OsError error;
  std::string after;  // file content afterwards ("-" when missing)
};

// Looks for the file first, so that a missing file gives "-" and stays distinct from an empty one,
// which gives "".
std::string content_of(const std::string& path) {
  platform::FileDetails d;
  if (platform::file_details(path, &d) != platform::kOk) return "-";
  return qxtest::read_file(path);
}

TEST(ModeWordFile, DispositionsFollowTheModeWord) {
  const ModeCase cases[] = {
      {"read existing", true, kModeRead, platform::kOk, "old"},
      {"read missing", false, kModeRead, platform::kErrorFileNotFound, "-"},
      {"write only truncates", true, kModeWrite, platform::kOk, ""},
      {"read-write keeps", true, kModeReadWrite, platform::kOk, "old"},
      {"truncate bit", true, kModeReadWrite | kModeTruncate, platform::kOk, ""},
      {"truncate needs the file", false, kModeReadWrite | kModeTruncate,
       platform::kErrorFileNotFound, "-"},
      {"create missing", false, kModeReadWrite | kModeCreate, platform::kOk, ""},
      {"create keeps existing", true, kModeReadWrite | kModeCreate, platform::kOk, "old"},
      {"create and truncate", true, kModeReadWrite | kModeCreate | kModeTruncate, platform::kOk,
       ""},
      {"create new on existing", true, kModeReadWrite | kModeCreate | kModeExclusive,
       platform::kErrorFileExists, "old"},
      {"create new on missing", false, kModeReadWrite | kModeCreate | kModeExclusive, platform::kOk,
       ""},
  };
  for (const ModeCase& c : cases) {
    qxtest::TempDir dir;
    std::string path = dir.file("f.dat");
    if (c.exists) qxtest::write_file(path, "old");
    // The start value shows whether a failing open stores kNoSlot itself instead of leaving the
    // variable alone.
    int32_t slot = 12345;
    EXPECT_EQ(mode_open(path, c.mode, 0, &slot), c.error) << c.what;
    if (c.error == platform::kOk) {
      EXPECT_GE(slot, 3) << c.what;
      EXPECT_EQ(mode_close(slot), platform::kOk) << c.what;
    } else {
      EXPECT_EQ(slot, kNoSlot) << c.what;
    }
    // Failed opens are compared too: create new on an existing file must leave "old" in place, and
    // a refused open of a missing file must not create it.
    EXPECT_EQ(content_of(path), c.after) << c.what;
  }
}

TEST(ModeWordFile, SharingAndTheReadOnlyPermission) {
  qxtest::TempDir dir;
  std::string path = dir.file("f.dat");
  int32_t writer, reader, other;
  ASSERT_EQ(mode_open(path, kModeWrite | kModeCreate, 0, &writer), platform::kOk);
  // The writer is still open here; once it is closed, the same read open succeeds.
  EXPECT_EQ(mode_open(path, kModeRead, 0, &other), platform::kErrorSharingViolation)
      << "write only is exclusive";
  EXPECT_EQ(mode_close(writer), platform::kOk);
  ASSERT_EQ(mode_open(path, kModeRead, 0, &reader), platform::kOk);
  ASSERT_EQ(mode_open(path, kModeReadWrite, 0, &other), platform::kOk)
      << "read and read-write share";
  mode_close(reader);
  mode_close(other);

  std::string ro = dir.file("ro.dat");
  int32_t slot;
  // The permission does not hinder the open that creates the file, which still gets read-write
  // access. It shows up as the read-only attribute on the file afterwards.
  ASSERT_EQ(mode_open(ro, kModeReadWrite | kModeCreate, kPermissionReadOnly, &slot), platform::kOk);
  mode_close(slot);
  platform::FileDetails d;
  ASSERT_EQ(platform::file_details(ro, &d), platform::kOk);
  EXPECT_TRUE(d.attributes & platform::kAttributeReadOnly);
  // Windows refuses to delete a read-only file, so the attribute is cleared before the directory
  // goes out of scope.
  platform::set_read_only(ro, false);
}

class PositionCaching : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    qx::rt::assign_tunable(GetParam() ? "optimized_seeks=TRUE" : "optimized_seeks=FALSE");
  }
  // Sets TRUE whichever parameter ran, so the run with FALSE does not carry over into later tests
  // of the same process.
  void TearDown() override { qx::rt::assign_tunable("optimized_seeks=TRUE"); }
};

TEST_P(PositionCaching, ReadsWritesAndSeeksLandWhereTheyShould) {
  bool caching = GetParam();
  qxtest::TempDir dir;
  std::string path = dir.file("pos.dat");
  int32_t slot;
  ASSERT_EQ(mode_open(path, kModeReadWrite | kModeCreate, 0, &slot), platform::kOk);
  EXPECT_EQ(slot_position(slot), caching ? 0 : kNoCachedPosition);
  size_t n;
  ASSERT_EQ(mode_write(slot, "hello world", 11, &n), platform::kOk);
  EXPECT_EQ(slot_position(slot), caching ? 11 : kNoCachedPosition);
  ASSERT_EQ(mode_seek(slot, 6), platform::kOk);
  char buf[8];
  ASSERT_EQ(mode_read(slot, buf, 3, &n), platform::kOk);
  EXPECT_EQ(std::string(buf, n), "wor");
  // The seek put the position at 6 and the read moved it on by the 3 bytes delivered, to 9.
  EXPECT_EQ(slot_position(slot), caching ? 9 : kNoCachedPosition);
  // A seek to where the file is already must still leave it there.
  ASSERT_EQ(mode_seek(slot, 9), platform::kOk);
  // Asks for 8 bytes with 11 - 9 = 2 left. A short read is still kOk, and n alone tells how much
  // of buf is valid.
  ASSERT_EQ(mode_read(slot, buf, 8, &n), platform::kOk);
  EXPECT_EQ(std::string(buf, n), "ld");
  ASSERT_EQ(mode_seek(slot, 0), platform::kOk);
  // The last read ended at 11, so this lands on the h only if the seek to 0 took effect. One byte
  // is replaced and the rest of the file stays.
  ASSERT_EQ(mode_write(slot, "J", 1, &n), platform::kOk);
  EXPECT_EQ(mode_close(slot), platform::kOk);
  EXPECT_EQ(qxtest::read_file(path), "Jello world");
  EXPECT_EQ(mode_read(slot, buf, 1, &n), platform::kErrorInvalidHandle) << "closed";
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, PositionCaching, ::testing::Bool());

}  // namespace
