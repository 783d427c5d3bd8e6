// Declarations and their copy-file lines: the frame of an empty header,
// names that meet earlier names, array members and bounds, layouts under
// the pack values, and listing mode.
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/copy_file_run.h"
#include "tests/tools/cvthdr/pp_test_support.h"
#include "tests/support/temp_dir.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/pp_directives.h"

namespace {

using cvttest::at_columns;
using cvttest::CopyFileTest;
using namespace qx::cvthdr;
using Lines = std::vector<std::string>;

#ifdef _WIN32
const Lines kQuiet{"-v"};  // the banner is on by default there
#else
const Lines kQuiet{};
#endif

// A prologue typedef line: "77" in column 8, the name in column 12 and the
// clause from column 35.
std::string type_line(const std::string& name, const std::string& clause) {
  return at_columns("8:77|12:" + name + "|35:" + clause + " is typedef.");
}

// A convention constant: the value right-aligned in columns 41 to 43.
std::string convention_line(const std::string& name, int value) {
  std::string digits = std::to_string(value);
  return at_columns("8:78|12:" + name + "|35:value|" + std::to_string(44 - digits.size()) + ":" +
                    digits + ".");
}

// The whole copy file of an empty header, with `int_digits` for int and
// uns-int.
Lines empty_header_copy_file(const std::string& int_digits) {
  return {
      at_columns("7:$set sourceformat(free)"),
      at_columns("8:program-id.|20:\"c_typedefs\"|33:is external."),
      type_line("char", "pic s9(2)  comp-5"),
      type_line("uns-char", "pic  9(2)  comp-5"),
      type_line("short", "pic s9(4)  comp-5"),
      type_line("uns-short", "pic  9(4)  comp-5"),
      type_line("int", "pic s9(" + int_digits + ")  comp-5"),
      type_line("uns-int", "pic  9(" + int_digits + ")  comp-5"),
      type_line("long", "pic s9(9)  comp-5"),
      type_line("uns-long", "pic  9(9)  comp-5"),
      at_columns("8:77|12:d-l-float|46:comp-2 is typedef."),
      at_columns("8:77|12:d-float|46:comp-2 is typedef."),
      at_columns("8:77|12:float|46:comp-1 is typedef."),
      type_line("proc-pointer", "procedure-pointer"),
      at_columns("8:77|12:data-pointer|45:pointer is typedef."),
      type_line("void", "pic  9(2)  comp-5"),
      convention_line("default-convention-val", 0),
      convention_line("cdecl-convention-val", 0),
      convention_line("pascal-convention-val", 11),
      convention_line("fast-convention-val", 2),
      convention_line("std-convention-val", 74),
      convention_line("sys-convention-val", 16),
      convention_line("opt-convention-val", 0),
      convention_line("pasc16-convention-val", 35),
      convention_line("cdec16-convention-val", 32),
      at_columns("8:end program|20:\"c_typedefs\"."),
      "$set sourceformat(fixed)",
  };
}

TEST(EmptyHeader, GivesThePrologueAndTheEpilogueOnly) {
  struct Case {
    Lines options;
    const char* int_digits;
  } cases[] = {
      {{}, "9"},
      {{"-e16"}, "4"},  // 16-bit types: int and uns-int take two bytes
  };
  for (const Case& c : cases) {
    qxtest::TempDir dir;
    qxtest::write_file(dir.file("e.h"), "");
    Lines args = kQuiet;
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("e.h");
    cvttest::Run r = cvttest::run_cvthdr(dir.path(), args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    Lines lines = cvttest::file_lines(dir.file("e.cpy"));
    EXPECT_EQ(lines.size(), 27u);  // 25 prologue lines and the epilogue's two
    EXPECT_EQ(lines, empty_header_copy_file(c.int_digits)) << c.int_digits;
  }
}

class DeclarationCases : public CopyFileTest {
 protected:
  // Converts each case's header in a fresh state.
  struct Case {
    const char* header;
    Lines lines;
  };
  void expect_cases(std::initializer_list<Case> cases, bool preprocessor = false) {
    for (const Case& c : cases) {
      TearDown();
      SetUp();
      if (preprocessor) {
        reset_preprocessor(cx);
      }
      EXPECT_EQ(convert(c.header), c.lines) << c.header;
    }
    reset_preprocessor(cx);  // no pack value left for the next test
  }
};

TEST_F(DeclarationCases, NamesThatMeetEarlierNames) {
  expect_cases({
      // Members of two structures share "q"; a typedef q after them is the
      // first type-level use.
      {"struct A1 { char q; };\nstruct B1 { short q; };\ntypedef int q;\n",
       at_columns({"8:01|12:A1|30:is typedef.", "9:02|12:q|30:usage char.", "",
                   "8:01|12:B1|30:is typedef.", "9:02|12:q|30:usage short.", "",
                   "8:01|12:1q|30:is typedef|47:usage int."})},
      // A typedef and a tag named by reserved words. A member of the basic
      // typedef is written with the basic word; one of the tag with the
      // converted tag in lower case.
      {"typedef long name;\nstruct Key { name n; };\nstruct H1 { struct Key k; };\n",
       at_columns({"8:01|12:1name|30:is typedef|47:usage long.", "8:01|12:1Key|30:is typedef.",
                   "9:02|12:n|30:usage long.", "", "8:01|12:H1|30:is typedef.",
                   "9:02|12:k|30:usage 1key.", ""})},
  });
}

TEST_F(DeclarationCases, ArrayMembersInARowKeepTheirOwnElementTypes) {
  expect_cases({
      {"struct E1 { int t; };\ntypedef struct E1 ET;\nstruct C1 { ET x[2]; long n[3]; };\n",
       at_columns({"8:01|12:E1|30:is typedef.", "9:02|12:t|30:usage int.", "",
                   "8:01|12:ET|30:is typedef|47:usage e1.", "8:01|12:C1|30:is typedef.",
                   "9:02|12:x occurs 2|30:usage et.", "9:02|12:n occurs 3|30:usage long.", ""})},
      // The same with the structure named by its tag, and with an
      // enumeration's tag.
      {"struct E2 { int t; };\nenum H2 { R2 };\n"
       "struct C2 { struct E2 x[2]; long n[3]; enum H2 h[2]; char *p[2]; };\n",
       at_columns({"8:01|12:E2|30:is typedef.", "9:02|12:t|30:usage int.", "",
                   "8:01|12:H2|30:is typedef usage uns-int.",
                   "8:78|12:r2|47:value|53:          0.", "", "8:01|12:C2|30:is typedef.",
                   "9:02|12:x occurs 2|30:usage e2.", "9:02|12:n occurs 3|30:usage long.",
                   "9:02|12:h occurs 2|30:usage h2.",
                   "9:02|12:p occurs 2|30:usage data-pointer.", ""})},
  });
}

TEST_F(DeclarationCases, ArrayBoundsPastTheSecondAreDropped) {
  expect_cases({
      {"typedef int D[2][3][4];\n",
       at_columns({"8:01|12:D|30:is typedef.", "9:02|12:filler occurs 2.",
                   "10:03|14:filler occurs 3|30:usage int."})},
      {"struct S3 { short m[2][3][4]; char c; };\n",
       at_columns({"8:01|12:S3|30:is typedef.", "9:02|12:m occurs 2.",
                   "10:03|14:filler occurs 3|30:usage short.", "9:02|12:c|30:usage char.",
                   "9:02|12:filler|30:pic x(1).", ""})},
  });
}

TEST_F(DeclarationCases, PackValuesCapPaddingInsideAndAtTheEnd) {
  const Lines char_int = at_columns(
      {"8:01|12:A|30:is typedef.", "9:02|12:c|30:usage char.", "9:02|12:i|30:usage int.", ""});
  const Lines int_char = at_columns(
      {"8:01|12:B|30:is typedef.", "9:02|12:i|30:usage int.", "9:02|12:c|30:usage char.", ""});
  expect_cases(
      {
          {"#pragma pack(1)\nstruct A { char c; int i; };\n", char_int},
          {"#pragma pack(1)\nstruct B { int i; char c; };\n", int_char},
          // 2 caps the int's alignment: one byte before it, one at the end.
          {"#pragma pack(2)\nstruct A { char c; int i; };\nstruct B { int i; char c; };\n",
           at_columns({"8:01|12:A|30:is typedef.", "9:02|12:c|30:usage char.",
                       "9:02|12:filler|30:pic x(1).", "9:02|12:i|30:usage int.", "",
                       "8:01|12:B|30:is typedef.", "9:02|12:i|30:usage int.",
                       "9:02|12:c|30:usage char.", "9:02|12:filler|30:pic x(1).", ""})},
          // 4 caps the double at 4 and leaves a short after a char at 2.
          {"#pragma pack(4)\nstruct D4 { double d; char c; };\nstruct E4 { char c; short s; };\n",
           at_columns({"8:01|12:D4|30:is typedef.", "9:02|12:d|30:usage d-float.",
                       "9:02|12:c|30:usage char.", "9:02|12:filler|30:pic x(3).", "",
                       "8:01|12:E4|30:is typedef.", "9:02|12:c|30:usage char.",
                       "9:02|12:filler|30:pic x(1).", "9:02|12:s|30:usage short.", ""})},
          // The default again after pack().
          {"#pragma pack(1)\n#pragma pack()\nstruct D4 { double d; char c; };\n",
           at_columns({"8:01|12:D4|30:is typedef.", "9:02|12:d|30:usage d-float.",
                       "9:02|12:c|30:usage char.", "9:02|12:filler|30:pic x(7).", ""})},
      },
      true);
}

class ListingMode : public cvttest::PreprocessorTest {};

class ConstantBlocks : public cvttest::PreprocessorTest {
 protected:
  void SetUp() override {
    PreprocessorTest::SetUp();
    cx.output.block_open = 1;  // as the prologue leaves it
  }
};

TEST_F(ConstantBlocks, AConstantAfterAFunctionKeepsItsNewBlockForTheTypedefAfterIt) {
  const Lines function_block = at_columns(
      {"8:end program|20:\"c_typedefs\".", "8:program-id.|20:\"c_typedefs\"|33:is external.",
       "8:special-names.", "12:call-convention default-convention-val is default-conv.",
       "7:$set constant f \"f\"", "8:entry f default-conv", "12:returning|30:int", "12:.", ""});
  const Lines next_block = at_columns(
      {"8:end program|20:\"c_typedefs\".", "8:program-id.|20:\"c_typedefs\"|33:is external.",
       "8:special-names.", "12:call-convention default-convention-val is default-conv."});
  const std::string header = "int f(void);\n#define K 1\ntypedef int Z;\n";
  const std::string typedef_line = at_columns("8:01|12:Z|30:is typedef|47:usage int.");
  // The constant starts the block and the typedef stays in it.
  Lines expected = function_block;
  expected.insert(expected.end(), next_block.begin(), next_block.end());
  expected.push_back(at_columns("8:78|12:K|30:value|46:1."));
  expected.push_back(typedef_line);
  EXPECT_EQ(convert(header), expected);
  // With -S the constant goes to its own file and starts no block there:
  // the typedef starts it.
  TearDown();
  SetUp();
  expected = function_block;
  expected.insert(expected.end(), next_block.begin(), next_block.end());
  expected.push_back(typedef_line);
  EXPECT_EQ(convert(header, "-S"), expected);
  EXPECT_EQ(cvttest::file_lines(dir.file("in.78")), Lines{at_columns("8:78|12:K|30:value|46:1.")});
}

TEST_F(ListingMode, DashPEchoesEachDeclarationAndConvertsNone) {
  // The macro's constant is still written; every declaration is echoed and
  // reported as not converted.
  EXPECT_EQ(convert("#define A 1\ntypedef int T;\nstruct S { int a; };\nint f(void);\n", "-P"),
            (Lines{at_columns("8:78|12:A|30:value|46:1."), "* typedef int T;", "",
                   "Declaration not converted", "* struct S { int a; };", "",
                   "Declaration not converted", "* int f(void);", "",
                   "Declaration not converted"}));
  EXPECT_EQ(out, "Declaration not converted\nDeclaration not converted\nDeclaration not converted\n");
}

}  // namespace
