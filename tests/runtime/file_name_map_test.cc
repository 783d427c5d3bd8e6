// The file-name mapper on tables built from a private environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "runtime/file_name_map.h"
#include "runtime/runtime_directory.h"
#include "runtime/search_list.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qx::rt;

// Sets a variable for the life of the object, then removes it.
class ScopedVariable {
 public:
  // Any value the variable had before is overwritten and not remembered, so use names that nothing
  // later in the process relies on.
  ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    platform::set_env(name_, value);
  }
  ~ScopedVariable() { platform::set_env(name_, ""); }

 private:
  std::string name_;
};

// Flattens one lookup into a string that a case can compare whole: the kind, the three name slots
// in brackets, and " list" when search_list is set. For example "1 [C:\D1\x] [] [] list" is kind 1
// with one name taken from a directory list. It also checks that the returned kind equals the one
// stored in the result.
std::string mapped(const FileNameMapTable& table, const std::string& name, bool try_variables = false,
                   bool no_search = false) {
  MappedFileName m;
  int kind = map_file_name(table, name, try_variables, no_search, &m);
  EXPECT_EQ(kind, m.kind);
  return std::to_string(kind) + " [" + m.names[0] + "] [" + m.names[1] + "] [" + m.names[2] + "]" +
         (m.search_list ? " list" : "");
}

TEST(FileNameMapTable, SizeAndHash) {
  // The size follows from the entry count n as n + n / 3 + 5 in whole numbers: 8 entries give 8 +
  // 2 + 5 = 15, and the 11 below give 11 + 3 + 5 = 19.
  EXPECT_EQ(FileNameMapTable({}).size(), 8u + 8u / 3 + 5);
  FileNameMapTable t({"DD_A=1", "COBX=2", "OTHER=3", "DD_EMPTY=", "DDX_A=4", "dD_B=5"});
  EXPECT_EQ(t.size(), 11u + 11u / 3 + 5);  // 8 built-in names and 3 variables
  // Each step multiplies the hash by 3 and adds the character, so "AB" is 3 * 65 + 66 = 261.
  EXPECT_EQ(FileNameMapTable::hash("AB"), 3 * 'A' + 'B');
  // A dot hashes like an underscore, which lets the name MY.FILE reach the variable DD_MY_FILE in
  // the mapping test below.
  EXPECT_EQ(FileNameMapTable::hash("A.B"), FileNameMapTable::hash("A_B"));
  // Twenty characters are enough to overflow 16 bits, so this checks that bit 15 stays clear for
  // long names.
  EXPECT_EQ(FileNameMapTable::hash(std::string(20, 'z')) & 0x8000, 0);
}

TEST(FileNameMapTable, CollidingKeysAreAllFound) {
  // Keys with one hash go to the next free entries; a key of the same
  // hash that was never entered is still not found.
  std::vector<std::string> env;
  std::vector<std::string> keys = {"AD", "BA", "X"};
  // All three names come to 263: 3 * 65 + 68 for "AD", 3 * 66 + 65 for "BA" and 3 * 67 + 62 for
  // "C>". If the hash changes, these asserts stop the test before it passes without any collision.
  ASSERT_EQ(FileNameMapTable::hash("AD"), FileNameMapTable::hash("BA"));
  ASSERT_EQ(FileNameMapTable::hash("AD"), FileNameMapTable::hash("C>"));
  for (const std::string& k : keys) env.push_back("DD_" + k + "=" + k + ".DAT");
  FileNameMapTable t(env);
  for (const std::string& k : keys) {
    const FileNameMapEntry* e = t.find(k);
    ASSERT_NE(e, nullptr) << k;
    EXPECT_EQ(e->names[0], k + ".DAT");
  }
  EXPECT_EQ(t.find("C>"), nullptr);
}

TEST(FileNameMapping, KindsFromTheTable) {
  FileNameMapTable t({
      "DD_MYFILE=C:\\DATA\\A.DAT",
      "DD_MY_FILE=C:\\DATA\\B.DAT",
      "DD_PAIR=&data.dat&index.idx",
      "DD_QPAIR=\"&only.dat",
      "DD_CMDS=<sort in>type out|filter",
      "DD_QCMDS=\"<first\" >second",
      "DD_LIST=C:\\D1;C:\\D2",
      "COBSPECIAL=Z.DAT",
  });
  // Among the expected kinds, 1 carries a single name, 2 up to three command parts, and 3 a data
  // and index pair. Kinds 5, 6 and 7 are standard input, output and error and carry no names, and
  // 0 hands the name back unchanged. Anything after the first separator is appended to the mapped
  // name, and for a pair to both halves.
  struct Case {
    const char* name;
    std::string result;
  } cases[] = {
      {"MYFILE", "1 [C:\\DATA\\A.DAT] [] []"},
      {"myfile", "1 [C:\\DATA\\A.DAT] [] []"},  // the key is upper-cased
      {"MY.FILE", "1 [C:\\DATA\\B.DAT] [] []"},
      {"MYFILE\\sub\\x", "1 [C:\\DATA\\A.DAT\\sub\\x] [] []"},
      {"MYFILE/x", "1 [C:\\DATA\\A.DAT\\x] [] []"},
      {"$MYFILE", "1 [C:\\DATA\\A.DAT] [] []"},
      {"PAIR", "3 [data.dat] [index.idx] []"},
      {"PAIR\\r", "3 [data.dat\\r] [index.idx\\r] []"},
      {"QPAIR", "3 [only.dat] [] []"},
      {"CMDS", "2 [sort in] [type out] [filter]"},
      {"QCMDS", "2 [first] [second] []"},
      {"LIST\\x", "1 [C:\\D1\\x] [] [] list"},
      {"LIST", "1 [C:\\D1\\] [] [] list"},
      {"COBSPECIAL", "1 [Z.DAT] [] []"},
      {":CI:", "5 [] [] []"},
      {":CO:", "6 [] [] []"},
      {"ERR:", "7 [] [] []"},
      // The built-in names match in any case (the key is upper-cased).
      {"stdin", "5 [] [] []"},
      {"STDOUT", "6 [] [] []"},
      {"stdout\\x", "6 [] [] []"},
      {"StdErr", "7 [] [] []"},
      {"err:", "7 [] [] []"},
      {":co:", "6 [] [] []"},
      {"stdoutx", "0 [stdoutx] [] []"},
  };
  // With no_search on, a directory list yields its first entry without a look at the disk, so
  // C:\D1 and C:\D2 need not exist.
  for (const Case& c : cases) EXPECT_EQ(mapped(t, c.name, false, true), c.result) << c.name;
}

TEST(FileNameMapping, RunTimeDirectoryNames) {
  FileNameMapTable t({});
  // The directory is expected to end in its own separator, since the expected names below append
  // "rts.msg" and "help\x.hlp" to it directly.
  std::string dir = runtime_directory();
  EXPECT_EQ(mapped(t, "COBDIR"), "1 [" + dir + "] [] []");
  EXPECT_EQ(mapped(t, "COBDIR\\rts.msg"), "1 [" + dir + "rts.msg] [] []");
  EXPECT_EQ(mapped(t, "cobhelp\\x.hlp"), "1 [" + dir + "help\\x.hlp] [] []");
}

TEST(FileNameMapping, VariablesAndDataDirectories) {
  qxtest::TempDir d1, d2;
  // Only the second directory holds x.dat, so a result in d2 shows that the list was searched,
  // while a result in d1 is the fallback to the first entry.
  qxtest::write_file(d2.file("x.dat"), "");
  // The variables are declared after the directories and so are removed before the directories go.
  // The table itself gets an empty list, so these values reach the mapper through the process
  // environment.
  ScopedVariable cobdata("COBDATA", d1.path() + ";" + d2.path());
  ScopedVariable dir_var("QXMAPTEST_DIR", d1.path() + ";" + d2.path());
  ScopedVariable plain_var("QXMAPTEST_NAME", "plain.dat");
  FileNameMapTable t({});
  // A plain name is placed in a COBDATA directory (kind 8), a leading "-" is stripped and opts out
  // of that, and an absolute path is left alone. A leading "$" asks for a variable even when
  // try_variables is false, and gives -1 with no names if there is none. Without the "$", a
  // variable is consulted only when try_variables is true.
  struct Case {
    const char* name;
    bool try_variables, no_search;
    std::string result;
  } cases[] = {
      {"x.dat", false, false, "8 [" + d2.path() + "\\x.dat] [] []"},
      {"x.dat", false, true, "8 [" + d1.path() + "\\x.dat] [] []"},
      {"y.dat", false, false, "8 [" + d1.path() + "\\y.dat] [] []"},
      {"-x.dat", false, false, "8 [x.dat] [] []"},
      {"\\abs\\x.dat", false, false, "0 [\\abs\\x.dat] [] []"},
      {"/abs/x.dat", false, false, "0 [/abs/x.dat] [] []"},
      {"$QXMAPTEST_DIR\\x.dat", false, false, "1 [" + d2.path() + "\\x.dat] [] [] list"},
      {"QXMAPTEST_NAME", true, false, "1 [plain.dat] [] []"},
      {"qxmaptest_name", true, false, "1 [plain.dat] [] []"},
      {"QXMAPTEST_NAME", false, false, "8 [" + d1.path() + "\\QXMAPTEST_NAME] [] []"},
      {"$QXMAPTEST_NONE", false, false, "-1 [] [] []"},
      {"$QXMAPTEST_NONE\\x", true, false, "-1 [] [] []"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mapped(t, c.name, c.try_variables, c.no_search), c.result) << c.name;
}

TEST(FileNameMapping, WithoutCobdataNamesStayUnchanged) {
  // An empty value removes COBDATA, so a setting inherited from the environment cannot change the
  // results. The leading "-" is then kept as part of the name.
  ScopedVariable cobdata("COBDATA", "");
  FileNameMapTable t({});
  EXPECT_EQ(mapped(t, "x.dat"), "0 [x.dat] [] []");
  EXPECT_EQ(mapped(t, "-x.dat"), "0 [-x.dat] [] []");
}

TEST(SearchList, JoinsAndSearches) {
  // Empty items are dropped, including those made by a leading, doubled or trailing semicolon.
  EXPECT_EQ(split_list(";a;;b;"), (std::vector<std::string>{"a", "b"}));
  // A backslash is added unless the directory already ends in a backslash, a slash or a colon.
  EXPECT_EQ(join_directory("C:\\D", "x"), "C:\\D\\x");
  EXPECT_EQ(join_directory("C:\\D\\", "x"), "C:\\D\\x");
  EXPECT_EQ(join_directory("/d/", "x"), "/d/x");
  EXPECT_EQ(join_directory("C:", "x"), "C:x");
  // With an empty list there is no directory to join, so the name comes back as it is.
  EXPECT_EQ(search_list("x", "", false), "x");
  qxtest::TempDir a, b;
  qxtest::write_file(b.file("f"), "");
  EXPECT_EQ(search_list("f", a.path() + ";" + b.path(), false), b.path() + "\\f");
  // A directory of that name is not a file.
  EXPECT_EQ(search_list("sub", a.path() + ";" + b.path(), false), a.path() + "\\sub");
}

}  // namespace
