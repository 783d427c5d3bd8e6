// The preprocessor in the built program: installed at start-up, its -D
// macros, conditions and constant lines in the copy file, and the macro
// count of trace mode.
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/converter_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using cvttest::file_lines;
using cvttest::run_cvthdr;

#ifdef _WIN32
const std::vector<std::string> kQuiet{"-v"};  // the banner is on by default there
#else
const std::vector<std::string> kQuiet{};
#endif

// The lines between the prologue's last convention constant and the end of
// the block.
std::vector<std::string> body_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> body;
  bool in = false;
  for (const std::string& l : lines) {
    if (l.find("end program") != std::string::npos) break;
    if (in) body.push_back(l);
    if (l.find("cdec16-convention-val") != std::string::npos) in = true;
  }
  return body;
}

TEST(PreprocessorProgram, DefinesConditionsAndConstantsInTheCopyFile) {
  qxtest::TempDir dir;
  qxtest::write_file(dir.file("p.h"),
                     "#ifdef FROM_D\n#define A 10\n#endif\n#if DV > 4 && defined A\n"
                     "#define B (A*2+1)\n#else\n#define C 0\n#endif\n#define H 0x1F\n");
  std::vector<std::string> args = kQuiet;
  for (const char* a : {"-DFROM_D", "-DDV=5", "-ddd", "p.h"}) args.push_back(a);
  cvttest::Run r = run_cvthdr(dir.path(), args);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(body_lines(file_lines(dir.file("p.cpy"))),
            (std::vector<std::string>{
                "* #define A 10",
                "       78  A                 value          10.",
                "* #define B (A*2+1)",
                "       78  B                 value          21.",
                "* #define H 0x1f",  // numbers are read in lower case
                "       78  H                 value h\"1f\".",
            }));
  // The header ends with a directive: the block's end is not a comment.
  std::vector<std::string> lines = file_lines(dir.file("p.cpy"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "       end program \"c_typedefs\".");
  EXPECT_NE(r.out.find("no of macros 00005\n"), std::string::npos) << r.out;
}

}  // namespace
