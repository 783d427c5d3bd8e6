// Type definitions in the copy file: typedefs of basic types, pointers and
// tables, structures with their padding, unions, enumerations.
#include <gtest/gtest.h>

#include "tests/cvthdr/copy_file_run.h"
#include "tools/cvthdr/file_names.h"

namespace {

using cvttest::at_columns;
using cvttest::CopyFileTest;

class Types : public CopyFileTest {};

TEST_F(Types, BasicTypedefs) {
  // One declaration can give several entries: int I, *P, A[4] yields three 01 items. COBOL allows
  // no OCCURS at level 01, so A gets an 02 filler to carry it. For char tables the last dimension
  // becomes the picture: T[10][5] is filler occurs 10 with pic x(5).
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
  set_field(g.names.externals, dir.file("out.ext"));
  // counter is declared twice but expected once, as the repeated extern adds nothing. Only the
  // typedef of P stays in the main output. anon has no tag to refer to, so its member is written
  // out under it.
  EXPECT_EQ(convert("struct P { int x; };\n"
                    "extern int counter;\n"
                    "extern void *slots[10];\n"
                    "extern char caption[20];\n"
                    "extern struct P origin;\n"
                    "extern struct { short a; } anon;\n"
                    "extern int counter;\n"),
            at_columns({"8:01|12:P|30:is typedef.", "9:02|12:x|30:usage int.", ""}));
  std::vector<std::string> ext = cvttest::file_lines(dir.file("out.ext"));
  // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased.
  for (std::string& l : ext) l.erase(l.find_last_not_of(' ') + 1);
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
