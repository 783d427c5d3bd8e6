// Type definitions in the copy file: typedefs of basic types, pointers and
// tables, structures with their padding, unions, enumerations.
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/copy_file_run.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/pp_directives.h"

namespace {

using cvttest::at_columns;
using cvttest::CopyFileTest;

class Types : public CopyFileTest {};

TEST_F(Types, BasicTypedefs) {
  // Each declarator of the first typedef gets its own 01 item. An array needs a group with an
  // occurs item below it, because the 01 item itself does not repeat. Arrays of char are the
  // exception: their last dimension becomes the picture length, so NAME32 needs no group, and
  // T[10][5] is 10 fillers of pic x(5).
  EXPECT_EQ(convert("typedef int I, *P, A[4];\n"
                    "typedef void *VP;\n"
                    "typedef char NAME32[32];\n"
                    "typedef unsigned long UL;\n"
                    "typedef int (*FP)(int);\n"
                    "typedef char T[10][5];\n"
                    "typedef long double LD;\n"),
            at_columns({"8:01|12:I|30:is typedef|47:usage int.",
                        "8:01|12:P|30:is typedef|47:usage data-pointer.",
                        "8:01|12:A|30:is typedef.",
                        "9:02|12:filler occurs 4|30:usage int.",
                        "8:01|12:VP|30:is typedef|47:usage data-pointer.",
                        "8:01|12:NAME32|30:is typedef|47:pic x(32).",
                        "8:01|12:UL|30:is typedef|47:usage uns-long.",
                        "8:01|12:FP|30:is typedef|47:usage proc-pointer.",
                        "8:01|12:T|30:is typedef.",
                        "9:02|12:filler occurs 10|30:pic x(5).",
                        "8:01|12:LD|30:is typedef|47:usage d-l-float."}));
}

}  // namespace

namespace {

using cvttest::at_columns;
using namespace qx::cvthdr;

class Externals : public cvttest::CopyFileTest {};

TEST_F(Externals, ExternItemsGoToTheExternalsFile) {
  // The name has to be set before convert() runs, since the externals file is opened during the
  // conversion.
  set_field(cx.names.externals, dir.file("out.ext"));
  // The copy file receives the type P and nothing else; the extern items must leave no trace in
  // it. counter is declared twice and must appear once in the externals file.
  EXPECT_EQ(convert("struct P { int x; };\n"
                    "extern int counter;\n"
                    "extern void *slots[10];\n"
                    "extern char caption[20];\n"
                    "extern struct P origin;\n"
                    "extern struct { short a; } anon;\n"
                    "extern int counter;\n"),
            at_columns({"8:01|12:P|30:is typedef.", "9:02|12:x|30:usage int.", ""}));
  std::vector<std::string> ext = cvttest::file_lines(dir.file("out.ext"));
  // Drops trailing blanks, which at_columns does not produce. For a line of blanks
  // find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is erased.
  for (std::string& l : ext) l.erase(l.find_last_not_of(' ') + 1);
  // An item with a simple type continues its clause on a second line at column 30. A table or an
  // unnamed structure ends its 01 line with a period instead, because 02 items follow. origin
  // refers to its type in lower case, as p.
  EXPECT_EQ(ext, at_columns({"8:01|12:counter|30:is external by \"counter\"",
                             "30:usage int.",
                             "8:01|12:slots|30:is external by \"slots\".",
                             "9:02|12:filler occurs 10|30:usage data-pointer.",
                             "8:01|12:caption|30:is external by \"caption\"",
                             "30:pic x(20).",
                             "8:01|12:origin|30:is external by \"origin\"",
                             "30:usage p.",
                             "8:01|12:anon|30:is external by \"anon\".",
                             "9:02|12:a|30:usage short."}));
}

}  // namespace

namespace {

class TypeAliases : public cvttest::CopyFileTest {};

TEST_F(TypeAliases, MacrosNamingATypedefOrATag) {
  // The text of each macro is looked up among the known types. S is a typedef, so MYS becomes
  // another typedef; tagS is a structure tag, so MYT gets a usage clause. A text that is neither,
  // such as other, falls back to a level 78 constant with the text as its value.
  EXPECT_EQ(convert("typedef int S;\n"
                    "struct tagS { int m; };\n"
                    "#define MYS S\n"
                    "#define MYT tagS\n"
                    "#define NOT_A_TYPE other\n"),
            cvttest::at_columns({"8:01|12:S|30:is typedef|47:usage int.",
                                 "8:01|12:tagS|30:is typedef.", "9:02|12:m|30:usage int.", "",
                                 "8:01|12:MYS|30:is typedef S.", "8:01|12:MYT|30:usage tagS.",
                                 "8:78|12:NOT-A-TYPE|30:value \"other\"."}));
}

}  // namespace

namespace {

class ExpandedDeclarations : public cvttest::CopyFileTest {};

TEST_F(ExpandedDeclarations, MacrosInADeclarationAreExpanded) {
  // The expanded text has to reach both the type and the expression parser: W becomes unsigned
  // short with SIZE * 2 = 4 * 2 = 8 elements, and API selects the std-conv block. SIZE and API
  // also get constants of their own, but WORD, which stands for a type made of keywords, writes no
  // line.
  EXPECT_EQ(convert("#define WORD unsigned short\n"
                    "#define SIZE 4\n"
                    "#define API __stdcall\n"
                    "typedef WORD W[SIZE * 2];\n"
                    "int API ping(WORD w);\n"),
            cvttest::at_columns({"8:78|12:1SIZE|30:value           4.",  // SIZE is reserved
                                 "8:78|12:API|30:value \"__stdcall\".",
                                 "8:01|12:W|30:is typedef.",
                                 "9:02|12:filler occurs 8|30:usage uns-short.",
                                 "8:end program|20:\"c_typedefs\".",
                                 "8:program-id.|20:\"c_typedefs\"|33:is external.",
                                 "8:special-names.",
                                 "12:call-convention std-convention-val is std-conv.",
                                 "7:$set constant ping \"ping\"",
                                 "8:entry ping std-conv using",
                                 "16:by value|30:uns-short",
                                 "12:returning|30:int",
                                 "12:.",
                                 ""}));
}

}  // namespace

namespace {

class WideIntegers : public cvttest::CopyFileTest {};

TEST_F(WideIntegers, SixtyFourBitIntegersAreEightBytesWithComp5Pictures) {
  // An 8-byte integer is aligned to 8, so after c at offset 0 the structure needs 7 bytes of
  // filler before a at offset 8. b starts at 16 and ends at 32, a multiple of 8, so no filler
  // follows it. The member a repeats the picture of LL instead of naming the typedef.
  EXPECT_EQ(convert("typedef long long LL;\n"
                    "typedef unsigned __int64 ULL;\n"
                    "struct S { char c; LL a; unsigned long long b[2]; };\n"),
            cvttest::at_columns({"8:01|12:LL|30:is typedef|47:pic s9(18) comp-5.",
                                 "8:01|12:ULL|30:is typedef|47:pic 9(18) comp-5.",
                                 "8:01|12:S|30:is typedef.", "9:02|12:c|30:usage char.",
                                 "9:02|12:filler|30:pic x(7).", "9:02|12:a|30:pic s9(18) comp-5.",
                                 "9:02|12:b occurs 2|30:pic 9(18) comp-5.", ""}));
}

}  // namespace
