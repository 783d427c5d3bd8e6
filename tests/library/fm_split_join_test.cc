// The file-name split and join services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/file_name_split.h"
#include "runtime/tunables.h"

namespace {

// A name and the parts it must split into. A refused name, such as one with a plus sign or 261
// characters, has three empty parts.
struct SplitCase {
  std::string name;
  std::string directory, base, extension;
};

// Turns case_sensitivity off for each test so that the parts come back in the case they were
// written in, and sets it to TRUE afterwards because the tunable outlives the test.
class FileNameSplit : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(qx::rt::assign_tunable("case_sensitivity=FALSE"), 0); }
  void TearDown() override { qx::rt::assign_tunable("case_sensitivity=TRUE"); }
};

std::string part(const char* field) { return std::string(field, std::strchr(field, ' ') - field); }

TEST_F(FileNameSplit, PartsOfNames) {
  // The last dot divides base from extension, but leading dots stay in the base. A name ending in
  // a dot gets "." as its extension, which tells "file." from "file".
  const SplitCase cases[] = {
      {"C:\\dir\\file.txt", "C:\\dir\\", "file", "txt"},
      {"dir/sub/file.tar.gz", "dir/sub/", "file.tar", "gz"},
      {"file", "", "file", ""},
      {"file.", "", "file", "."},
      {".profile", "", ".profile", ""},
      {"..x.y", "", "..x", "y"},
      {"dir\\..", "dir\\..", "", ""},
      {".", ".", "", ""},
      {"C:", "C:", "", ""},
      {"C:name.ext", "C:", "name", "ext"},
      {"dir\\", "dir\\", "", ""},
      {"LPT1:", "", "LPT1:", ""},
      {"con", "", "con", ""},
      {"...\\x", "", "", ""},
      {"a+b.c", "", "", ""},
      {"x|y", "", "", ""},
      {std::string(261, 'n'), "", "", ""},
  };
  for (const SplitCase& c : cases) {
    char dir[300], base[300], ext[300];
    std::string field = c.name + " rest";
    // The return value is the length of the extension, so "file." gives 1 and a refused name gives
    // 0.
    int32_t length = qX_split_filename(field.c_str(), dir, base, ext);
    EXPECT_EQ(part(dir), c.directory) << c.name;
    EXPECT_EQ(part(base), c.base) << c.name;
    EXPECT_EQ(part(ext), c.extension) << c.name;
    EXPECT_EQ(length, static_cast<int32_t>(c.extension.size())) << c.name;
  }
}

TEST_F(FileNameSplit, FoldingUpperCasesTheParts) {
  // Overrides the value from SetUp; with TRUE the parts are folded to upper case.
  ASSERT_EQ(qx::rt::assign_tunable("case_sensitivity=TRUE"), 0);
  qx::lib::SplitFileName p = qx::lib::split_file_name("dir\\File.txt");
  EXPECT_EQ(p.directory, "DIR\\");
  EXPECT_EQ(p.base, "FILE");
  EXPECT_EQ(p.extension, "TXT");
}

TEST(FileNameJoin, JoinsOrRefuses) {
  // A one-letter directory gets a colon, a longer one a backslash, and one that already ends in a
  // separator gets nothing. With "file.txt", 250 + 1 + 8 = 259 characters are accepted and 252 + 1
  // + 8 = 261 are refused.
  const struct {
    std::string directory, base, extension, result;
  } cases[] = {
      {"C", "file", "txt", "C:file.txt"},
      {"C:", "file", ".txt", "C:file.txt"},
      {"dir", "file", "txt", "dir\\file.txt"},
      {"dir/", "file", "", "dir/file"},
      {"", "file", "txt", "file.txt"},
      {"", "", "", ""},
      {"dir", "", "", ""},
      {"dir", "a+b", "c", ""},
      {std::string(250, 'd'), "file", "txt", std::string(250, 'd') + "\\file.txt"},
      {std::string(252, 'd'), "file", "txt", ""},
  };
  for (const auto& c : cases) {
    char result[400];
    std::memset(result, '#', sizeof result);
    std::string d = c.directory + " ", b = c.base + " ", e = c.extension + " ";
    // The return value is 0 for refused names too; only a result field that starts with a space
    // tells the caller.
    EXPECT_EQ(qX_join_filename(result, d.c_str(), b.c_str(), e.c_str()), 0);
    EXPECT_EQ(part(result), c.result) << c.directory << "|" << c.base << "|" << c.extension;
  }
  ASSERT_EQ(qx::rt::assign_tunable("long_filenames=FALSE"), 0);
  EXPECT_EQ(qx::lib::join_file_name("d", "ABCDEFGHI", "txt"), "") << "13 characters";
  // 8 + 1 + 3 = 12 characters fit; the directory "d" is not counted in that component.
  EXPECT_EQ(qx::lib::join_file_name("d", "ABCDEFGH", "txt"), "d:ABCDEFGH.txt");
  ASSERT_EQ(qx::rt::assign_tunable("long_filenames=TRUE"), 0);
  EXPECT_EQ(qx::lib::join_file_name("d", "ABCDEFGHI", "txt"), "d:ABCDEFGHI.txt");
}

}  // namespace
