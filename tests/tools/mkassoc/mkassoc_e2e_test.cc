// mkassoc as a separate process, its file compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::program_path;
using qxtest::read_file;
using qxtest::run_program;

// The whole expected file for directory `d`: eight lines, each closed by CR LF. The blank that
// build_line leaves at the end of the fourth line is absent here. An empty `d` gives paths that
// start with a backslash.
std::string table_for(const std::string& d) {
  return ".cbl&cobol.source&Cobol Source Code&" + d + "\\glyphs.dll,-0001&Open&" + d +
         "\\zelio.exe %1&#\r\n"
         "Check&" + d + "\\kompil.exe %1 int() nognt anim;\r\n"
         ".gnt&cobol.object&COBOL Generated Native code&" + d + "\\glyphs.dll,-0003&Run&" + d +
         "\\launchw.exe %1\r\n"
         ".int&cobol.pcode&COBOL Intermediate Code&" + d + "\\glyphs.dll,-0004&Run&" + d +
         "\\launchw.exe %1&#\r\n"
         "Generate&" + d + "\\kompil.exe %1 gnt;&Animate&" + d + "\\zelio.exe %1\r\n"
         ".lbr&cobol.library&COBOL Run-Time Library&" + d + "\\glyphs.dll,-0005\r\n"
         ".cpy&cobol.copyfile&COBOL Copy File&" + d + "\\glyphs.dll,-0002&Open&" + d +
         "\\zelio.exe %1\r\n"
         ".app&cobol.project&COBOL Project Definition File&" + d + "\\glyphs.dll,-0006&Open&" + d +
         "\\zelio.exe %1\r\n";
}

// Runs the program and waits for its result. A failed start is recorded but does not stop the
// test, so callers still compare the exit code.
qxtest::RunResult mkassoc(const std::vector<std::string>& args) {
  qxtest::RunResult r = run_program(program_path("mkassoc"), args);
  EXPECT_TRUE(r.started);
  return r;
}

TEST(Mkassoc, WritesTheEightLines) {
  qxtest::TempDir dir;
  qxtest::RunResult r = mkassoc({dir.path(), "C:\\TOOLS"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(read_file(dir.file("QXEXPL.DAT")), table_for("C:\\TOOLS"));
}

TEST(Mkassoc, InstallationDirectoryWithASpaceIsKeptWhole) {
  qxtest::TempDir dir;
  EXPECT_EQ(mkassoc({dir.path(), "C:\\Program Files\\TOOLS"}).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("QXEXPL.DAT")), table_for("C:\\Program Files\\TOOLS"));
}

TEST(Mkassoc, ASecondRunReplacesTheFile) {
  qxtest::TempDir dir;
  // The old content is far longer than the table, so runs that wrote over it without shortening
  // the file would leave a tail of it behind.
  qxtest::write_file(dir.file("QXEXPL.DAT"), std::string(5000, 'x') + "\r\nold\r\n");
  EXPECT_EQ(mkassoc({dir.path(), "E:\\T"}).exit_code, 0);
  EXPECT_EQ(mkassoc({dir.path(), "C:\\TOOLS"}).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("QXEXPL.DAT")), table_for("C:\\TOOLS"));
}

TEST(Mkassoc, MissingDataDirectoryIsARunTimeIoError) {
  qxtest::TempDir dir;
  std::string missing = dir.file("no-such-dir");
  qxtest::RunResult r = mkassoc({missing, "C:\\TOOLS"});
  // Linux keeps only the low eight bits of an exit status, so -1 is converted before it is
  // compared.
  EXPECT_EQ(r.exit_code, qxtest::exit_code_of(-1));
  // The program joins directory and file name with a backslash on both targets, and the message
  // shows the name in that form.
  EXPECT_NE(r.err.find("I/O error : file '" + missing + "\\QXEXPL.DAT'"), std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// Data directories whose file name the file layer would cut (at a space, or
// at 255 characters) are refused before anything is touched: the file the
// cut name would reach stays byte-identical and no data file appears.
TEST(Mkassoc, RefusesADataDirectoryTheFileLayerWouldCut) {
  qxtest::TempDir dir;
  const std::string keep = "not an association table\r\n";
  // Two paths reach the file system as "<dir>/<x>" on both targets.
  std::string spaced = dir.path() + "/my dir";
  std::filesystem::create_directory(spaced);
  // The slash and the "d"s fill the path up to 251 characters. This needs a temporary directory
  // shorter than 250; the subtraction is unsigned and would wrap for a longer one.
  std::string long_dir = dir.path() + "/" + std::string(251 - dir.path().size() - 1, 'd');
  ASSERT_EQ(long_dir.size(), 251u);
  std::filesystem::create_directory(long_dir);
  // `victim` is the file a cut name would reach. "<dir>/my dir" ends at its blank as "<dir>/my",
  // which holds only while the temporary path itself has no blank. For the long directory, 251 +
  // 11 for "/QXEXPL.DAT" is 262, and a cut at 255 leaves four characters, "/QXE".
  const struct {
    std::string data_dir, victim, reason;
  } cases[] = {
      {spaced, dir.path() + "/my", "end at the first space"},
      {long_dir, long_dir + "/QXE", "longer than 255 characters"},
  };
  for (const auto& c : cases) {
    qxtest::write_file(c.victim, keep);
    qxtest::RunResult r = mkassoc({c.data_dir, "C:\\TOOLS"});
    EXPECT_EQ(r.exit_code, qxtest::exit_code_of(-1)) << c.data_dir;
    EXPECT_NE(r.err.find("data directory \"" + c.data_dir + "\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(read_file(c.victim), keep) << c.victim;
    EXPECT_FALSE(std::filesystem::exists(c.data_dir + "/QXEXPL.DAT"));
  }
}

TEST(Mkassoc, NoArgumentsWriteToTheRootWithRootedPaths) {
  // The file goes to the root of the current drive: "/" on Linux, the
  // drive of the current directory on win32.
  std::filesystem::path root = std::filesystem::current_path().root_path();
  std::filesystem::path file = root / "QXEXPL.DAT";
  if (std::filesystem::exists(file)) GTEST_SKIP() << file << " exists already; not touching it";
  qxtest::RunResult r = mkassoc({});
  // A refused write to the root says nothing about the table, so the test is skipped rather than
  // failed.
  if (r.exit_code != 0) GTEST_SKIP() << "the root is not writable here: " << r.err;
  std::string content = read_file(file.string());
  // The file is removed before the comparison, so a mismatch does not leave it in the root, where
  // it would make later runs skip.
  std::filesystem::remove(file);
  EXPECT_EQ(content, table_for(""));
}

}  // namespace
