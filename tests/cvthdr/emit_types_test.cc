// Type definitions in the copy file: typedefs of basic types, pointers and
// tables, structures with their padding, unions, enumerations.
#include <gtest/gtest.h>

#include "tests/cvthdr/copy_file_run.h"

namespace {

using cvttest::at_columns;
using cvttest::CopyFileTest;

class Types : public CopyFileTest {};

TEST_F(Types, BasicTypedefs) {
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
