/*
 * Checks the text of single association lines and the reading of a directory from a blank-padded
 * field. Lines are built into one buffer that the tests reuse, so the returned length, not the
 * buffer's content, decides where a line ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/mkassoc/association_table.h"

namespace {

using qx::assoc::build_line;
using qx::assoc::kFieldSize;

// Takes exactly the returned number of bytes, so trailing blanks stay visible and a full buffer
// without a NUL can be read.
std::string line(int n, const std::string& dir, char* buffer) {
  uint32_t length = build_line(n, dir, buffer);
  return std::string(buffer, length);
}

TEST(AssociationTable, LinesForAnInstallationDirectory) {
  char buffer[kFieldSize];
  std::memset(buffer, ' ', sizeof buffer);
  EXPECT_EQ(line(1, "C:\\TOOLS", buffer),
            ".cbl&cobol.source&Cobol Source Code&C:\\TOOLS\\glyphs.dll,-0001&Open&"
            "C:\\TOOLS\\zelio.exe %1&#");
  EXPECT_EQ(line(4, "D", buffer),
            ".int&cobol.pcode&COBOL Intermediate Code&D\\glyphs.dll,-0004&Run&D\\launchw.exe "
            "%1&# ")
      << "the trailing space reaches the record; the handler drops it";
  EXPECT_EQ(line(6, "", buffer), ".lbr&cobol.library&COBOL Run-Time Library&\\glyphs.dll,-0005");
}

TEST(AssociationTable, OverlongDirectoriesAreCutAtTheBufferEnd) {
  char buffer[kFieldSize];
  std::memset(buffer, ' ', sizeof buffer);
  std::string dir(900, 'd');
  std::string l1 = line(1, dir, buffer);
  EXPECT_EQ(l1.size(), kFieldSize) << "no room for the NUL: the whole buffer is the record";
  EXPECT_EQ(l1.substr(0, 36), ".cbl&cobol.source&Cobol Source Code&");
  // The 36 characters before the directory plus its 900 put this text at 936; its own 23
  // characters lead to 959, where the second directory starts.
  EXPECT_EQ(l1.substr(936, 23), "\\glyphs.dll,-0001&Open&");
  EXPECT_EQ(l1.substr(959), std::string(kFieldSize - 959, 'd')) << "the second directory is cut";
  // The buffer is not cleared between lines: a short line ends at its NUL.
  EXPECT_EQ(line(2, "x", buffer), "Check&x\\kompil.exe %1 int() nognt anim;");
}

TEST(AssociationTable, DirectoryArgumentsAreTakenWhole) {
  const struct {
    const char* field;
    const char* dir;
  } cases[] = {
      {"C:\\TOOLS", "C:\\TOOLS"},
      {"C:\\Program Files\\TOOLS", "C:\\Program Files\\TOOLS"},
      {"\"C:\\Program Files\\TOOLS\"", "C:\\Program Files\\TOOLS"},
      {"", ""},
      {"\"", "\""},
  };
  for (const auto& c : cases) {
    uint8_t field[kFieldSize];
    // The blanks stand for the padding of a fixed-length field: those at the end must go, those
    // inside a path must stay.
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, c.field, std::strlen(c.field));
    EXPECT_EQ(qx::assoc::directory_argument(field, sizeof field), c.dir) << c.field;
  }
}

}  // namespace
