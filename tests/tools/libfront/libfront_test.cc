/*
 * Checks how the path of link.exe is derived from the program's own path, how the linker's
 * argument array is built, and what is printed when memory runs out. The first two are called
 * directly, with a path buffer or a substitute allocator. run() is entered only with an allocator
 * that fails, and its message goes to a file that is read back.
 */
#include "tools/libfront/libfront.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// One call of linker_beside: the program's own path, whether the result fits, and the text the
// buffer must hold afterwards, empty for a refusal.
struct BesideCase {
  std::string program;
  bool fits;
  std::string linker;
};

TEST(LinkerBeside, KeepsDriveAndDirectoryAndReplacesTheName) {
  const BesideCase cases[] = {
      {"C:\\tools\\bin\\libfront.exe", true, "C:\\tools\\bin\\link.exe"},
      {"/opt/qx/bin/libfront", true, "/opt/qx/bin/link.exe"},
      {"..\\bin/libfront.exe", true, "..\\bin/link.exe"},
      {"C:libfront.exe", true, "C:link.exe"},
      {"D:\\libfront", true, "D:\\link.exe"},
      {"libfront", true, "link.exe"},
      {"my.dir\\libfront", true, "my.dir\\link.exe"},
      {"\\\\server\\share\\libfront.exe", true, "\\\\server\\share\\link.exe"},
      {"", true, "link.exe"},
  };
  for (const BesideCase& c : cases) {
    // The buffer starts with other text, so a result that is appended or never written fails the
    // comparison.
    char path[libfront::kPathSize] = "junk";
    EXPECT_EQ(libfront::linker_beside(c.program.c_str(), path), c.fits) << c.program;
    EXPECT_EQ(std::string(path), c.linker) << c.program;
  }
}

TEST(LinkerBeside, RefusesWhatDoesNotFitItsBuffers) {
  // Drive, directory and "link.exe" must fit 259 characters; the directory
  // alone 255.
  std::string fits_exactly = "C:\\" + std::string(247, 'd') + "\\";  // 2 + 249 + 8 = 259
  // One more "d" gives 2 + 250 + 8 = 260, a single character too many.
  std::string one_more = "C:\\" + std::string(248, 'd') + "\\";
  std::string long_directory = std::string(300, 'd') + "/";
  const BesideCase cases[] = {
      {fits_exactly + "libfront.exe", true, fits_exactly + "link.exe"},
      {one_more + "libfront.exe", false, ""},
      {long_directory + "libfront", false, ""},
  };
  for (const BesideCase& c : cases) {
    char path[libfront::kPathSize] = "junk";
    EXPECT_EQ(libfront::linker_beside(c.program.c_str(), path), c.fits) << c.program.size();
    // A refusal must also empty the buffer; otherwise "junk" would still be in it.
    EXPECT_EQ(std::string(path), c.linker) << c.program.size();
  }
}

size_t g_requested = 0;
// Notes the size of the latest request, from which a test can tell how many pointers the array has
// room for.
void* recording_malloc(size_t size) {
  g_requested = size;
  return std::malloc(size);
}
void* failing_malloc(size_t) { return nullptr; }

TEST(LinkerArguments, PassesTheCallersStringsBehindTheLibrarySwitch) {
  char a0[] = "C:\\bin\\libfront.exe", a1[] = "x y.obj", a2[] = "";
  char* argv[] = {a0, a1, a2, nullptr};
  const char** args = libfront::linker_arguments(3, argv, recording_malloc);
  ASSERT_NE(args, nullptr);
  // Three arguments, the switch and the closing null pointer make 5.
  EXPECT_EQ(g_requested, 5 * sizeof(char*));
  EXPECT_EQ(args[0], a0);  // the same strings, not copies
  EXPECT_STREQ(args[1], "-lib");
  EXPECT_EQ(args[2], a1);
  EXPECT_EQ(args[3], a2);
  EXPECT_EQ(args[4], nullptr);
  // Only the array came from the allocator; the strings are the local arrays above.
  std::free(args);
}

TEST(LinkerArguments, WithOnlyTheNameHoldsTheNameAndTheSwitch) {
  char a0[] = "libfront";
  char* argv[] = {a0, nullptr};
  const char** args = libfront::linker_arguments(1, argv, recording_malloc);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(g_requested, 3 * sizeof(char*));
  EXPECT_EQ(args[0], a0);
  EXPECT_STREQ(args[1], "-lib");
  EXPECT_EQ(args[2], nullptr);
  std::free(args);
}

TEST(LinkerArguments, ReportsAFailedAllocation) {
  char a0[] = "libfront";
  char* argv[] = {a0, nullptr};
  EXPECT_EQ(libfront::linker_arguments(1, argv, failing_malloc), nullptr);
}

TEST(LibfrontRun, OutOfMemoryIsReportedUnderTheCallersName) {
  qxtest::TempDir dir;
  std::string out_path = dir.file("out");
  // Binary mode keeps the line end a single byte on Windows too, as the comparison below expects.
  std::FILE* out = std::fopen(out_path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  char a0[] = "C:\\my tools\\libfront.exe", a1[] = "x.obj";
  char* argv[] = {a0, a1, nullptr};
  EXPECT_EQ(libfront::run(2, argv, failing_malloc, out), 1);
  // Closing flushes the message to the file, so it has to come before the read.
  std::fclose(out);
  EXPECT_EQ(qxtest::read_file(out_path), "C:\\my tools\\libfront.exe : error : out of memory\n");
}

}  // namespace
