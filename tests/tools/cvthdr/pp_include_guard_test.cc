// Headers read once: which included files are found to be guarded whole,
// and that a file is read again whenever skipping it could change the
// copy file.
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/pp_test_support.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/pp_include_guard.h"

namespace {

using cvttest::constant;
using cvttest::PreprocessorTest;
using namespace qx::cvthdr;
using Lines = std::vector<std::string>;

class IncludeGuards : public cvttest::InDirectoryTest {
 protected:
  // Whether the file that "#include \"name\"" opened would now be skipped.
  bool skipped(const std::string& name) {
    std::string path = searched_include_path(cx, name, NameForm::kQuoted);
    EXPECT_FALSE(path.empty()) << name;
    return guarded_and_defined(cx, path);
  }
};

TEST_F(IncludeGuards, WhichFilesAreGuardedWhole) {
  struct Case {
    const char* what;
    const char* text;
    bool guarded;
  } cases[] = {
      {"an #ifndef guard", "/* c */\n#ifndef G1\n#define G1\n#define V 1\n#endif\n", true},
      {"an \"#if !defined\" guard", "#if !defined(G1)\n#define G1\n#endif\n", true},
      {"\"#if !defined\" without parentheses", "#if ! defined G1\n#define G1\n#endif\n", true},
      {"two guarded groups", "#ifndef G1\n#define G1\n#endif\n#ifndef G2\n#define G2\n#endif\n",
       true},
      {"nested groups inside", "#ifndef G1\n#define G1\n#if 0\n#else\n#endif\n#endif\n", true},
      {"a declaration before the guard", "int x;\n#ifndef G1\n#define G1\n#endif\n", false},
      {"a directive before the guard", "#define X 1\n#ifndef G1\n#define G1\n#endif\n", false},
      {"a line after the guard", "#ifndef G1\n#define G1\n#endif\nint y;\n", false},
      {"a pragma after the guard", "#ifndef G1\n#define G1\n#endif\n#pragma pack(1)\n", false},
      {"an #else of the guard", "#ifndef G1\n#define G1\n#else\n#define W 2\n#endif\n", false},
      {"an #elif of the guard", "#ifndef G1\n#define G1\n#elif 1\n#endif\n", false},
      {"#ifdef is no guard", "#ifdef G1\n#define W 2\n#endif\n", false},
      {"another condition is no guard", "#if !defined(G1) && 1\n#define G1\n#endif\n", false},
      {"no groups at all", "#define W 2\n", false},
  };
  for (const Case& c : cases) {
    reset_preprocessor(cx);
    reset_name_table(cx);
    qxtest::write_file(dir.file("g.h"), c.text);
    convert("#define G1\n#define G2\n#include \"g.h\"\n");
    EXPECT_EQ(skipped("g.h"), c.guarded) << c.what;
  }
}

TEST_F(IncludeGuards, AGuardThatIsNoMacroAnyMoreReadsTheFileAgain) {
  qxtest::write_file(dir.file("g.h"), "#ifndef G\n#define G\n#define V 1\n#endif\n");
  EXPECT_EQ(convert("#include \"g.h\"\n#include \"g.h\"\n#undef G\n#undef V\n#include \"g.h\"\n"),
            (Lines{constant("V", 1), constant("1V", 1)}));  // the name is taken once
  EXPECT_TRUE(skipped("g.h"));
}

TEST_F(IncludeGuards, IncludesBetweenTheGroupsMustBeSkippedToo) {
  qxtest::write_file(dir.file("common.h"), "#ifndef C\n#define C\n#define CV 5\n#endif\n");
  qxtest::write_file(dir.file("pop.h"), "#define POPPED 1\n#undef POPPED\n");
  qxtest::write_file(dir.file("a.h"), "#include \"common.h\"\n#ifndef A\n#define A\n#endif\n");
  qxtest::write_file(dir.file("b.h"), "#include \"pop.h\"\n#ifndef B\n#define B\n#endif\n");
  // pop.h is read every time: its constant comes back, through b.h too.
  EXPECT_EQ(convert("#include \"a.h\"\n#include \"b.h\"\n#include \"a.h\"\n#include \"b.h\"\n"),
            (Lines{constant("CV", 5), constant("POPPED", 1), constant("1POPPED", 1)}));
  EXPECT_TRUE(skipped("a.h"));
  EXPECT_FALSE(skipped("b.h"));
  // A common header whose guard is no macro any more makes its includer
  // read again, and with it the common header.
  reset_preprocessor(cx);
  reset_name_table(cx);
  EXPECT_EQ(convert("#include \"a.h\"\n#undef C\n#undef CV\n#include \"a.h\"\n"),
            (Lines{constant("CV", 5), constant("1CV", 5)}));
}

TEST_F(IncludeGuards, TheBannerNamesASkippedFileAsIfItWereRead) {
  qxtest::write_file(dir.file("common.h"), "#ifndef C\n#define C\n#endif\n");
  qxtest::write_file(dir.file("a.h"), "#include \"common.h\"\n#ifndef A\n#define A\n#endif\n");
  convert("#include \"a.h\"\n#include \"a.h\"\n", "-v");
  std::string once = "  a.h\n    common.h\n";
  EXPECT_NE(out.find(once + once), std::string::npos) << out;
  EXPECT_TRUE(skipped("a.h"));
}

}  // namespace
