// Directory search, current drive and directory, free space, temporary
// names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "library/directory_search.h"
#include "library/drives_directories.h"
#include "library/os_error_map.h"
#include "library/temp_name.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qx::lib;

// Runs directory searches and the drive and directory calls against the real file system. A search
// starts with find_first, goes on through the handle with find_next, and ends by itself with the
// handle set to 0 when nothing more matches; one that is left earlier needs end_search. The search
// fixture compares the number of open searches before and after each test, so a forgotten one
// fails it. Names pass in both directions as text ended by a space. The directory test moves the
// current directory of the whole process and has to put it back.
struct Record {
  union {
    DirectoryEntryRecord entry;
    char bytes[300];
  };
  // The filler holds no space, so the space that name() looks for must have been stored by a
  // search. Hence name() may be called only after an entry was found.
  Record() { std::memset(bytes, '#', sizeof bytes); }
  std::string name() const {
    const char* n = entry.name;
    return std::string(n, std::strchr(n, ' ') - n);
  }
};

// A directory with two files and a subdirectory.
class DirectorySearch : public ::testing::Test {
 protected:
  qxtest::TempDir dir;
  int searches_before = open_search_count();
  std::string pattern;
  void SetUp() override {
    qxtest::write_file(dir.file("a.txt"), std::string(300, 'a'));
    qxtest::write_file(dir.file("b.dat"), "b");
    ASSERT_EQ(platform::set_modified_time(dir.file("a.txt"), {1995, 3, 3, 14, 5, 10}),
              platform::kOk);
    ASSERT_EQ(platform::create_directory(dir.file("sub")), platform::kOk);
    pattern = dir.file("*") + " ";
  }
  void TearDown() override { EXPECT_EQ(open_search_count(), searches_before); }

  // Walks one search to its end. No end_search is needed, since running out closes the search and
  // clears the handle.
  std::set<std::string> all_names(uint8_t mask) {
    std::set<std::string> names;
    uint16_t handle = 0;
    Record r;
    int32_t st = find_first(&handle, pattern.c_str(), mask, &r.entry);
    while (st == kSearchFound) {
      names.insert(r.name());
      st = find_next(&handle, mask, &r.entry);
    }
    EXPECT_EQ(st, kSearchNoMatch);
    EXPECT_EQ(handle, 0) << "the search is ended when it runs out";
    return names;
  }
};

TEST_F(DirectorySearch, MaskZeroSkipsDirectoriesAndMaskSixteenKeepsThem) {
  EXPECT_EQ(all_names(0), (std::set<std::string>{"a.txt", "b.dat"}));
  std::set<std::string> with_dirs = all_names(16);
  // Checks membership only, so further directory entries such as . and .. do not fail the test.
  EXPECT_TRUE(with_dirs.count("sub"));
  EXPECT_TRUE(with_dirs.count("a.txt"));
  EXPECT_TRUE(with_dirs.count("b.dat"));
}

TEST_F(DirectorySearch, PatternsMatchWithoutRegardToCase) {
  qxtest::write_file(dir.file("c.TXT"), "c");
  pattern = dir.file("*.txt") + " ";
  EXPECT_EQ(all_names(0), (std::set<std::string>{"a.txt", "c.TXT"}));
  pattern = dir.file("?.TxT") + " ";
  EXPECT_EQ(all_names(0), (std::set<std::string>{"a.txt", "c.TXT"}));
  pattern = dir.file("B*") + " ";
  EXPECT_EQ(all_names(0), (std::set<std::string>{"b.dat"}));
}

TEST_F(DirectorySearch, TheEntryRecordOfAFile) {
  Record r;
  std::string one = dir.file("a.txt") + " ";
  ASSERT_EQ(find_one(one.c_str(), 0, &r.entry), kSearchFound);
  EXPECT_EQ(r.name(), "a.txt");
  EXPECT_EQ(r.entry.attributes & 0x10, 0);
  // The time packs hours, minutes and two-second units, so 10 seconds are stored as 5. The date
  // counts years from 1980, which makes 1995 a 15.
  EXPECT_EQ(qx::load_be16(r.entry.time), (14 << 11) | (5 << 5) | 5);
  EXPECT_EQ(qx::load_be16(r.entry.date), (15 << 9) | (3 << 5) | 3);
  EXPECT_EQ(qx::load_be32(r.entry.size), 300u);

  std::string sub = dir.file("sub") + " ";
  // Even an exact name does not find a directory under mask 0; bit 16 of the mask is needed, the
  // same bit that marks a directory in the attributes.
  EXPECT_EQ(find_one(sub.c_str(), 0, &r.entry), kSearchNoMatch);
  ASSERT_EQ(find_one(sub.c_str(), 16, &r.entry), kSearchFound);
  EXPECT_EQ(r.entry.attributes & 0x10, 0x10);
}

TEST_F(DirectorySearch, NoMatchFailureAndEndingASearch) {
  Record r;
  // A start value other than 0 shows that a search without a match clears the handle itself.
  uint16_t handle = 77;
  std::string none = dir.file("*.none") + " ";
  EXPECT_EQ(find_first(&handle, none.c_str(), 0, &r.entry), kSearchNoMatch);
  EXPECT_EQ(handle, 0);
  // A directory missing from the path is a failure, which callers can tell from an existing
  // directory where nothing matches.
  std::string missing = dir.file("nodir") + "\\* ";
  EXPECT_EQ(find_first(&handle, missing.c_str(), 0, &r.entry), kSearchFailure);

  ASSERT_EQ(find_first(&handle, pattern.c_str(), 0, &r.entry), kSearchFound);
  EXPECT_NE(handle, 0);
  // end_search clears the variable it is given, so the old number is kept here to show that it no
  // longer names a search.
  uint16_t copy = handle;
  EXPECT_EQ(end_search(&handle), 0);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(end_search(&copy), kSearchFailure) << "already ended";
  EXPECT_EQ(find_next(&copy, 0, &r.entry), kSearchFailure);
  uint16_t never = 999;
  EXPECT_EQ(find_next(&never, 0, &r.entry), kSearchFailure);
}

TEST_F(DirectorySearch, ManySearchesAtOnceGrowTheTable) {
  std::vector<uint16_t> handles;
  Record r;
  for (int i = 0; i < 40; ++i) {
    uint16_t h = 0;
    ASSERT_EQ(find_first(&h, pattern.c_str(), 0, &r.entry), kSearchFound);
    handles.push_back(h);
  }
  EXPECT_EQ(std::set<uint16_t>(handles.begin(), handles.end()).size(), 40u);
  // Taken by reference because end_search clears the handle. Each of the 40 must be ended, or the
  // count in TearDown would be off.
  for (uint16_t& h : handles) EXPECT_EQ(end_search(&h), 0);
}

TEST(Directories, CurrentDirectoryChangeAndBack) {
  std::string before;
  ASSERT_EQ(platform::current_directory(&before), platform::kOk);
  qxtest::TempDir dir;
  uint8_t change[300];
  // The block starts with a length byte and the path follows without a terminator, so the path may
  // have at most 255 characters.
  change[0] = static_cast<uint8_t>(dir.path().size());
  std::memcpy(change + 1, dir.path().data(), dir.path().size());
  ASSERT_EQ(change_directory_block(change), 0);

  // On input the second byte names the drive, with a space for the current one. The answer
  // overwrites it with a length byte and the path.
  uint8_t block[300] = {0, ' '};
  ASSERT_EQ(current_directory_block(block, sizeof block), 0);
  std::string now(reinterpret_cast<char*>(block + 1), block[0]);
  std::string expected;
  ASSERT_EQ(platform::current_directory(&expected), platform::kOk);
  EXPECT_EQ(now, expected);
  uint8_t small[4] = {0, ' '};
  EXPECT_EQ(current_directory_block(small, sizeof small), 1) << "does not fit";

  char text[300];
  ASSERT_EQ(current_directory_text(text, sizeof text), 0);
  // The text form leaves out the drive: C:\x comes back as \x.
  std::string without_drive =
      expected.size() > 1 && expected[1] == ':' ? expected.substr(2) : expected;
  EXPECT_EQ(std::string(text, without_drive.size() + 1), without_drive + " ");
  // A field exactly as long as the path has no room for the closing space and is refused.
  EXPECT_EQ(current_directory_text(text, without_drive.size()), status9(188));

  uint8_t letter = 0;
  if (expected.size() > 1 && expected[1] == ':') {
    EXPECT_EQ(current_drive(&letter), 0);
    EXPECT_EQ(letter, static_cast<uint8_t>(std::toupper(expected[0])));
  } else {
    // Where paths carry no drive letter, as on Linux, the call answers -1.
    EXPECT_EQ(current_drive(&letter), -1);
  }

  // A temporary name: a new file in the current directory.
  char field[kTempNameField];
  ASSERT_EQ(temporary_name(field), 0);
  std::string name(field, std::strchr(field, ' ') - field);
  EXPECT_NE(name.find("_cb"), std::string::npos) << name;
  platform::FileDetails d;
  EXPECT_EQ(platform::file_details(name, &d), platform::kOk) << name;
  // Asking for a temporary name creates the file, so the caller has to delete it.
  EXPECT_EQ(platform::delete_file(name), platform::kOk);

  // The name ends at the space: only "made" is created, as the next calls confirm.
  EXPECT_EQ(make_directory("made extra"), 0);
  EXPECT_EQ(make_directory("made"), status9(13)) << "exists";
  EXPECT_EQ(change_directory("made"), 0);
  // Steps out again first, since Windows does not remove a directory that is some process's
  // current one.
  EXPECT_EQ(change_directory(".."), 0);
  EXPECT_EQ(remove_directory("made"), 0);
  EXPECT_EQ(remove_directory("made"), status9(13));
  EXPECT_EQ(change_directory("made"), status9(13));

  // Has to happen before dir goes out of scope, so that the process no longer stands in the
  // temporary directory.
  ASSERT_EQ(platform::set_current_directory(before), platform::kOk);
}

TEST(Directories, FreeSpaceOfTheCurrentDrive) {
  uint8_t block[8] = {0, ' ', 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(free_space_block(block), 0);
  // The answer replaces the request in the same 8 bytes: free space in the first four, the total
  // in the last four, both big-endian.
  uint32_t free_bytes = qx::load_be32(block), total = qx::load_be32(block + 4);
  EXPECT_GT(total, 0u);
  EXPECT_LE(free_bytes, total);
  // A digit is no drive letter, and the call answers 3.
  uint8_t bad[8] = {0, '7'};
  EXPECT_EQ(free_space_block(bad), 3);
}

}  // namespace
