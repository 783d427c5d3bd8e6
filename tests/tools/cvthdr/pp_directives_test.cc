// Directives of the preprocessor: conditional compilation with its
// else-group rules, include, the pack pragma, the error line and the
// comment echo. A header's active sections show as the constant lines of
// the macros they define.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/cvthdr/pp_test_support.h"
#include "tools/cvthdr/pp_directives.h"
#include "tools/cvthdr/pp_macros.h"

namespace {

using cvttest::constant;
using cvttest::PreprocessorTest;
using namespace qx::cvthdr;
using Lines = std::vector<std::string>;

class Directives : public PreprocessorTest {};

TEST_F(Directives, ConditionalGroupsTakeTheRightSections) {
  struct Case {
    const char* header;
    Lines lines;
  } cases[] = {
      // if and elif both true: only the first section.
      {"#if 1\n#define A 1\n#elif 1\n#define B 2\n#endif\n", {constant("A", 1)}},
      // if 0, elif 0, else: the else section.
      {"#if 0\n#define A 1\n#elif 0\n#define B 2\n#else\n#define C 3\n#endif\n", {constant("C", 3)}},
      {"#if 0\n#elif 1\n#define A 1\n#elif 1\n#define B 2\n#else\n#define C 3\n#endif\n#define D 4\n",
       {constant("A", 1), constant("D", 4)}},
      {"#if 1\n#else\n#define A 1\n#elif 1\n#define B 2\n#endif\n#define C 3\n", {constant("C", 3)}},
      // An ifdef inside a skipped group is matched by its own endif.
      {"#if 0\n#ifdef X\n#define A 1\n#endif\n#define B 2\n#else\n#define C 3\n#endif\n",
       {constant("C", 3)}},
      {"#ifdef NOPE\n#if 1\n#define A 1\n#else\n#define B 2\n#endif\n#define C 3\n#endif\n#define D 4\n",
       {constant("D", 4)}},
      // Nested groups that are taken.
      {"#if 1\n#if 0\n#define A 1\n#else\n#define B 2\n#endif\n#define C 3\n#endif\n",
       {constant("B", 2), constant("C", 3)}},
      // (A || B): true when one is a macro; "&&" ends the test as false.
      {"#define A\n#ifdef (A || B)\n#define Y 1\n#endif\n#ifdef (C || D)\n#define N 2\n#endif\n"
       "#ifdef (B && A)\n#define M 3\n#endif\n#ifdef (B || A)\n#define Z 4\n#endif\n",
       {constant("Y", 1), constant("Z", 4)}},
      {"#ifndef A\n#define A 5\n#endif\n#ifndef A\n#define B 6\n#endif\n", {constant("A", 5)}},
      // Conditions: defined in both forms, macro expansion, calls.
      {"#define X 1\n#if defined(X) && !defined Y && defined ( X )\n#define OK 1\n#endif\n",
       {constant("X", 1), constant("OK", 1)}},
      {"#define V 3\n#if V * 2 == 6\n#define OK 1\n#endif\n", {constant("V", 3), constant("OK", 1)}},
      {"#define TWICE(x) ((x) * 2)\n#if TWICE(3) == 6 && TWICE(1) != 6\n#define OK 1\n#endif\n",
       {constant("OK", 1)}},
      {"#if UNDEFINED_NAME\n#define A 1\n#else\n#define B 2\n#endif\n", {constant("B", 2)}},
      // An else, elif or endif without its group is reported and changes
      // nothing (the depth stays 0, no line is skipped).
      {"#endif\n#define A 1\n#if 0\n#define B 2\n#endif\n#define C 3\n",
       {"", "#endif without #if; directive ignored", constant("A", 1), constant("C", 3)}},
      {"#define A 1\n#else\n#define B 2\n#elif 1\n#define C 3\n",
       {constant("A", 1), "", "#else without #if; directive ignored", constant("B", 2), "",
        "#elif without #if; directive ignored", constant("C", 3)}},
      // A condition may touch its directive's name, as in C.
      {"#if(0)\n#define A 1\n#elif(1)\n#define B 2\n#endif\n#ifdef(B)\n#define C 3\n#endif\n",
       {constant("B", 2), constant("C", 3)}},
      // Directives in a skipped group define nothing.
      {"#if 0\n#define A 1\n#undef B\n#include \"none.h\"\n#error no\n#endif\n#define B 2\n",
       {constant("B", 2)}},
  };
  for (const Case& c : cases) {
    reset_preprocessor(cx);
    reset_name_table(cx);
    EXPECT_EQ(convert(c.header), c.lines) << c.header;
    EXPECT_EQ(conditional_depth(cx), 0) << c.header;
    EXPECT_FALSE(skipping(cx)) << c.header;
  }
}

TEST_F(Directives, UnbalancedParenthesesMakeTheConditionFalse) {
  EXPECT_EQ(convert("#if (1\n#define A 1\n#else\n#define B 2\n#endif\n#define C 3\n"),
            (Lines{"", "Unbalanced parentheses in condition; condition is false", constant("B", 2),
                   constant("C", 3)}));
  EXPECT_EQ(out, "Unbalanced parentheses in condition; condition is false\n");
}

TEST_F(Directives, TheDeclarationAfterAnUnbalancedConditionIsConvertedNormally) {
  EXPECT_EQ(convert("#if (1\ntypedef int S;\n#endif\ntypedef int T;\n#if 1\ntypedef int U;\n#endif\n"),
            (Lines{"", "Unbalanced parentheses in condition; condition is false",
                   "       01  T                 is typedef       usage int.",
                   "       01  U                 is typedef       usage int."}));
}

TEST_F(Directives, TheConditionalStateCarriesOverFromOneFileToTheNext) {
  // A group left open at the end of one file is still open in the next.
  convert("#if 0\n");
  EXPECT_TRUE(skipping(cx));
  EXPECT_EQ(convert("#define A 1\n#endif\n#define B 2\n"), Lines{constant("B", 2)});
}

class Includes : public cvttest::InDirectoryTest {};

TEST_F(Includes, TheFormsOpenTheFileAndGoOnAfterTheDirective) {
  std::filesystem::create_directories(dir.file("sub"));
  qxtest::write_file(dir.file("sub/inc.h"), "#define I 1\n");
  qxtest::write_file(dir.file("quoted.h"), "#define Q 2\n#include <inc.h>\n#define R 4\n");
  struct Case {
    const char* header;
    const char* options;
    Lines lines;
  } cases[] = {
      {"#include \"quoted.h\"\n#define J 3\n", "-Isub",
       {constant("Q", 2), constant("I", 1), constant("R", 4), constant("J", 3)}},
      {"#include <inc.h>\n#define J 3\n", "-Isub", {constant("I", 1), constant("J", 3)}},
      {"#include <sub/inc.h>\n", "-I.", {constant("I", 1)}},
      // A backslash becomes "/" on the UNIX family.
      {"#include <sub\\inc.h>\n", "-I.", {constant("I", 1)}},
      {"#include \"sub\\inc.h\"\n", "", {constant("I", 1)}},
      {"#define HDR <inc.h>\n#include HDR\n", "-Isub", {constant("I", 1)}},
  };
  for (const Case& c : cases) {
    reset_preprocessor(cx);
    reset_name_table(cx);
    EXPECT_EQ(convert(c.header, c.options), c.lines) << c.header;
    EXPECT_EQ(include_depth(cx), 0);
    EXPECT_FALSE(stopping(cx)) << c.header << out;
  }
  // A macro that stands for a quoted name (its own constant line first).
  reset_preprocessor(cx);
  reset_name_table(cx);
  EXPECT_EQ(convert("#define HDR \"quoted.h\"\n#include HDR\n", "-Isub"),
            (Lines{"       78  HDR               value \"quoted.h\".", constant("Q", 2),
                   constant("I", 1), constant("R", 4)}));
}

TEST_F(Includes, AnIncludeOnTheLastLineIsOneLevelDeeper) {
  // The banner shows each file opened, indented by its include depth.
  qxtest::write_file(dir.file("b.h"), "#define B 2\n");
  qxtest::write_file(dir.file("a.h"), "#define A 1\n#include \"b.h\"");
  EXPECT_EQ(convert("#include \"a.h\"\n", "-v"), (Lines{constant("A", 1), constant("B", 2)}));
  EXPECT_NE(out.find("\n  a.h\n    b.h\n"), std::string::npos) << out;
  EXPECT_FALSE(stopping(cx));
}

TEST_F(Includes, FilesThatIncludeThemselvesOnTheirLastLineStopAtTheDepthLimit) {
  qxtest::write_file(dir.file("self.h"), "#define S 1\n#include \"self.h\"\n");
  qxtest::write_file(dir.file("p.h"), "#include \"q.h\"\n");
  qxtest::write_file(dir.file("q.h"), "#include \"p.h\"");
  for (const char* header : {"#include \"self.h\"\n", "#include \"p.h\"\n"}) {
    TearDown();
    SetUp();
    convert(header);
    EXPECT_TRUE(stopping(cx)) << header;
    EXPECT_NE(out.find("Include files nested more than"), std::string::npos) << out;
  }
}

#ifdef _WIN32
// (On the UNIX family's own machines a leading "/" of the header's path
// would introduce options on these systems' command line.)
TEST_F(Includes, OtherSystemsTurnSlashesIntoBackslashes) {
  use_system(130);
  std::filesystem::create_directories(dir.file("sub"));
  qxtest::write_file(dir.file("sub/inc.h"), "#define I 1\n");
  // (The POSIX backend turns the backslash back into "/" for the system.)
  EXPECT_EQ(convert("#include \"sub/inc.h\"\n", "-v"), Lines{constant("I", 1)}) << out;
}
#endif

TEST_F(Directives, AnIgnoredIncludeGoesOnWithTheNextLine) {
  console_input = "I";
  EXPECT_EQ(convert("#include \"missing.h\"\n#define J 3\n"),
            Lines{constant("J", 3)});
  EXPECT_NE(out.find("Include file \"missing.h\" not found."), std::string::npos) << out;
  EXPECT_NE(out.find("Include directive ignored; conversion goes on after it"), std::string::npos)
      << out;
  EXPECT_FALSE(stopping(cx));
}

TEST_F(Directives, AnUnknownIncludeFormNamesUnknown) {
  console_input = "I";
  convert("#include 123\n");
  EXPECT_NE(out.find("Unknown"), std::string::npos) << out;
}

class Pack : public PreprocessorTest {
 protected:
  // The alignments of short, int, long, double and pointer after `header`.
  std::string alignments(const std::string& header, const std::string& options = "") {
    convert(header, options);
    std::string s;
    for (int t : {kChar, kShort, kInt, kLong, kDouble, kPointer})
      s += std::to_string(cx.types.alignment(t));
    return s;
  }
};

TEST_F(Pack, ValuesCapTheAlignmentsAndTheStackRestoresThem) {
  struct Case {
    const char* header;
    const char* alignments;  // char short int long double pointer
    int value;
    int saved;
  } cases[] = {
      {"", "124484", 0, 0},
      {"#pragma pack(1)\n", "111111", 1, 0},
      {"#pragma pack(2)\n", "122222", 2, 0},
      // 4 caps the double's 8 and leaves the short's 2.
      {"#pragma pack(4)\n", "124444", 4, 0},
      {"#pragma pack(1)\n#pragma pack(4)\n", "124444", 4, 0},
      {"#pragma pack(1)\n#pragma pack()\n", "124484", 0, 0},
      {"#pragma pack (2)\n", "122222", 2, 0},
      {"#pragma PACK(1)\n", "111111", 1, 0},
      {"#pragma pack(8)\n", "124484", 8, 0},
      {"#pragma pack(1)\n#pragma pack(push, 8)\n", "124484", 8, 1},
      {"#pragma pack(16)\n", "124484", 16, 0},
      {"#pragma other(1)\n", "124484", 0, 0},
      // push saves, a second argument is then applied; pop restores.
      {"#pragma pack(2)\n#pragma pack(push)\n", "122222", 2, 1},
      {"#pragma pack(push, 1)\n", "111111", 1, 1},
      {"#pragma pack(2)\n#pragma pack(push,1)\n#pragma pack(pop)\n", "122222", 2, 0},
      {"#pragma pack(push, 1)\n#pragma pack(POP)\n", "124484", 0, 0},
      {"#pragma pack(PUSH)\n#pragma pack(4)\n#pragma pack(push, 2)\n#pragma pack(pop)\n", "124444", 4, 1},
      {"#pragma pack(pop)\n", "124484", 0, 0},
  };
  for (const Case& c : cases) {
    reset_preprocessor(cx);
    load_type_table(cx, 32);
    EXPECT_EQ(alignments(c.header), c.alignments) << c.header;
    EXPECT_EQ(pack_value(cx), c.value) << c.header;
    EXPECT_EQ(pack_saved_count(cx), c.saved) << c.header;
  }
}

TEST_F(Pack, StructureLayoutFollowsThePackValue) {
  const std::string s = "typedef struct { char c; short s; double d; } ";
  // pack(4) caps the double at 4 and leaves the short at 2 after the char;
  // push with a value applies it; pop restores the table of the command line.
  EXPECT_EQ(convert(s + "N;\n#pragma pack(push, 1)\n" + s + "P;\n#pragma pack(4)\n" + s +
                    "Q;\n#pragma pack(pop)\n" + s + "R;\n"),
            (Lines{
                "       01  N                 is typedef.",
                "        02 c                 usage char.",
                "        02 filler            pic x(1).",
                "        02 s                 usage short.",
                "        02 filler            pic x(4).",
                "        02 d                 usage d-float.",
                "       01  P                 is typedef.",
                "        02 c                 usage char.",
                "        02 s                 usage short.",
                "        02 d                 usage d-float.",
                "       01  Q                 is typedef.",
                "        02 c                 usage char.",
                "        02 filler            pic x(1).",
                "        02 s                 usage short.",
                "        02 d                 usage d-float.",
                "       01  R                 is typedef.",
                "        02 c                 usage char.",
                "        02 filler            pic x(1).",
                "        02 s                 usage short.",
                "        02 filler            pic x(4).",
                "        02 d                 usage d-float.",
            }));
}

TEST_F(Pack, AtMostThirtyValuesAreSaved) {
  std::string header;
  for (int i = 0; i < 31; ++i) header += "#pragma pack(push, 1)\n";
  header += "#pragma pack(2)\n";
  for (int i = 0; i < 30; ++i) header += "#pragma pack(pop)\n";
  EXPECT_EQ(alignments(header), "124484");
  EXPECT_EQ(pack_saved_count(cx), 0);
}

TEST_F(Pack, IgnoredWithoutTheModifierGroups) {
  EXPECT_EQ(alignments("#pragma pack(1)\n", "-M -O"), "124484");
}

TEST_F(Pack, CopiedWithC) {
  EXPECT_EQ(convert("#pragma pack(1)\n", "-C"), (Lines{"* #pragma pack(1)"}));
}

TEST_F(Directives, TheErrorLineIsDisplayedAndWithCWritten) {
  // (The pending line is written first: here an empty one.)
  EXPECT_EQ(convert("#error no  way\n#define A 1\n"), (Lines{"", constant("A", 1)}));
  std::string shown = "#error no way";
  shown.resize(128, ' ');
  EXPECT_EQ(out, shown + "\n");
  reset_preprocessor(cx);
  reset_name_table(cx);
  out.clear();
  std::string longer = "#error " + std::string(70, 'x') + " tail";
  EXPECT_EQ(convert(longer + "\n", "-C"), (Lines{"", "#error " + std::string(70, 'x')}));
}

TEST_F(Directives, WithCDirectivesLeaveNoCommentLinePending) {
  // The declaration's echo starts its own comment line; after the last
  // directive nothing is pending that the end of the block would be
  // written into.
  EXPECT_EQ(convert("#define A 1\ntypedef int T;\n#define B 2\n", "-C"),
            (Lines{"* #define A 1", constant("A", 1), "* typedef int T;",
                   "       01  T                 is typedef       usage int.", "* #define B 2",
                   constant("B", 2)}));
  EXPECT_EQ(std::string(cx.output.line, 8), "        ");
}

}  // namespace
