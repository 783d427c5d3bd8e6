// Message lookup by file, set and number.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "library/nls_message.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qx::lib;

// Each line tries one rule of the format: lines before a $set line belong to set 1, the first of
// two equal numbers wins, a carriage return is not part of the text, and a space or a tab ends the
// number. In the text, %1 and %2 take inserts, %% is a percent sign and backslash pairs are
// escapes.
const char kFile[] =
    "# messages of a test\n"
    "1 before any set line: set 1\n"
    "$set 1\n"
    "12 Cannot open %1 (%2%%)\r\n"
    "12 a second line with the same number does not count\n"
    "13 Line one\\nline two\\tend\\\\\n"
    "\n"
    "$set 2\n"
    "12 set two's twelve\n"
    "14\tTabbed\n";

// The text is compared only when the result is kNlsFound.
struct Case {
  uint16_t set;
  uint16_t number;
  int32_t result;
  const char* text;
};

TEST(NlsMessage, LooksUpBySetAndNumberWithEscapesAndInserts) {
  qxtest::TempDir dir;
  std::string path = dir.file("msgs.lng");
  qxtest::write_file(path, kFile);
  // The trailing spaces of the first insert must not reach the message, as in "Cannot open
  // FILE.DAT (50%)".
  const char* inserts[] = {"FILE.DAT    ", "50"};
  const Case cases[] = {
      {1, 1, kNlsFound, "before any set line: set 1"},
      {1, 12, kNlsFound, "Cannot open FILE.DAT (50%)"},
      {1, 13, kNlsFound, "Line one\nline two\tend\\"},
      {2, 12, kNlsFound, "set two's twelve"},
      {2, 14, kNlsFound, "Tabbed"},
      {1, 14, kNlsNoMessage, ""},
      {3, 1, kNlsNoMessage, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(read_nls_message(path, c.set, c.number, inserts, 2, &text), c.result)
        << c.set << "/" << c.number;
    if (c.result == kNlsFound) {
      EXPECT_EQ(text, c.text);
    }
  }
  std::string text;
  // Only the first insert is passed, so %2 yields nothing while the %% after it still yields its
  // percent sign.
  EXPECT_EQ(read_nls_message(path, 1, 12, inserts, 1, &text), kNlsFound);
  EXPECT_EQ(text, "Cannot open FILE.DAT (%)") << "an insert not passed is left out";
  EXPECT_EQ(read_nls_message(dir.file("absent.lng"), 1, 1, nullptr, 0, &text), kNlsNoFile);
  // A file written again is read again.
  qxtest::write_file(path, "$set 1\n12 Replaced with a longer text\n");
  EXPECT_EQ(read_nls_message(path, 1, 12, nullptr, 0, &text), kNlsFound);
  EXPECT_EQ(text, "Replaced with a longer text");
  // Message 13 was in the earlier contents, so this shows that they were replaced and not merged
  // with the new ones.
  EXPECT_EQ(read_nls_message(path, 1, 13, nullptr, 0, &text), kNlsNoMessage);
}

TEST(NlsMessage, RoutineFillsTheBufferAndReportsTruncation) {
  // The file is found beside the executable by its 8-character base name
  // and its extension.
  std::string path = qxtest::program_dir() + "/nlstst.lng";
  // The file goes into the program's own directory, which outlives the test, so it has to be
  // removed by hand further down.
  qxtest::write_file(path, kFile);
  NlsMessageControl control = {};
  qx::store_be16(control.set, 1);
  qx::store_be16(control.number, 13);
  // The control numbers are 16-bit big-endian. Eight bytes hold just "Line one", the start of a
  // 22-character message.
  qx::store_be16(control.buffer_length, 8);
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(CBL_NLS_GET_MSG("nlstst  ", "lng ", &control, buffer, nullptr), kNlsTruncated);
  EXPECT_EQ(qx::load_be16(control.returned_length), 8);
  // The ninth character is still the fill, so a truncated message is not written past the buffer
  // length and gets no terminator.
  EXPECT_EQ(std::string(buffer, 9), "Line one#");
  qx::store_be16(control.buffer_length, 32);
  // The extension is accepted with or without its leading dot.
  EXPECT_EQ(CBL_NLS_GET_MSG("nlstst  ", ".lng", &control, buffer, nullptr), kNlsFound);
  // Escapes count as one character each: 8 + 1 + 8 + 1 + 3 + 1 = 22.
  EXPECT_EQ(qx::load_be16(control.returned_length), 22);
  EXPECT_EQ(std::string(buffer, 22), "Line one\nline two\tend\\");
  qx::store_be16(control.number, 99);
  EXPECT_EQ(CBL_NLS_GET_MSG("nlstst  ", "lng ", &control, buffer, nullptr), kNlsNoMessage);
  // A failed lookup sets the returned length to 0, so the 22 of the call before does not linger.
  EXPECT_EQ(qx::load_be16(control.returned_length), 0);
  EXPECT_EQ(CBL_NLS_GET_MSG("nosuchfl", "lng ", &control, buffer, nullptr), kNlsNoFile);
  // A file that was found and is gone is searched for again: a copy in the
  // current directory is found, and without it there is none.
  std::remove(path.c_str());
  qxtest::TempDir dir;
  std::string here;
  // The current directory belongs to the whole process; it is saved here and put back at the end
  // so that later tests do not run inside the temporary one.
  ASSERT_EQ(platform::current_directory(&here), platform::kOk);
  qxtest::write_file(dir.file("nlstst.lng"), "$set 1\n13 From the current directory\n");
  ASSERT_EQ(platform::set_current_directory(dir.path()), platform::kOk);
  qx::store_be16(control.number, 13);
  qx::store_be16(control.buffer_length, 32);
  EXPECT_EQ(CBL_NLS_GET_MSG("nlstst  ", "lng ", &control, buffer, nullptr), kNlsFound);
  EXPECT_EQ(std::string(buffer, qx::load_be16(control.returned_length)),
            "From the current directory");
  std::remove(dir.file("nlstst.lng").c_str());
  EXPECT_EQ(CBL_NLS_GET_MSG("nlstst  ", "lng ", &control, buffer, nullptr), kNlsNoFile);
  ASSERT_EQ(platform::set_current_directory(here), platform::kOk);
}

TEST(NlsMessage, FileIsFoundBesideTheProgramThenInTheInstalledDataDirectory) {
  // An installed tree keeps the programs in bin/ and the message files in
  // share/qx/; a copy beside the program comes first.
  namespace fs = std::filesystem;
  fs::path data = fs::path(qxtest::program_dir()).parent_path() / "share" / "qx";
  // True only if this call created the directory, which decides whether the cleanup at the end may
  // remove it.
  bool made = fs::create_directories(data);
  std::string installed = (data / "nlsord.lng").string();
  std::string beside = qxtest::program_dir() + "/nlsord.lng";
  qxtest::write_file(installed, "13 installed\n");
  std::string found = find_nls_message_file("nlsord  ", "lng ");
  // The two paths may be spelled differently, so they are compared as files and not as text. The
  // empty result is ruled out first, since it names no file to compare.
  EXPECT_TRUE(!found.empty() && fs::equivalent(found, installed)) << found;
  // Now both copies exist, so the result shows which place is searched first.
  qxtest::write_file(beside, "13 beside\n");
  found = find_nls_message_file("nlsord  ", "lng ");
  EXPECT_TRUE(!found.empty() && fs::equivalent(found, beside)) << found;
  std::remove(beside.c_str());
  std::remove(installed.c_str());
  EXPECT_EQ(find_nls_message_file("nlsord  ", "lng "), "");
  if (made) {
    std::error_code ignored;
    // Removing a directory fails if anything is still in it, and the error is ignored, so contents
    // that belong to others survive.
    fs::remove(data, ignored);
    fs::remove(data.parent_path(), ignored);
  }
}

}  // namespace
