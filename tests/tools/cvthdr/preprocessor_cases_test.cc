// Preprocessor results seen in the copy file: operators in conditions and
// in constant bodies, the pass limit and unclosed calls inside declarations,
// and command-line macros used by declarations.
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/copy_file_run.h"
#include "tests/tools/cvthdr/pp_test_support.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/pp_directives.h"

namespace {

using cvttest::at_columns;
using cvttest::PreprocessorTest;
using namespace qx::cvthdr;
using Lines = std::vector<std::string>;

// A 78-level constant with a number: "value" in column 30, the number
// ending in column 46 and the period in column 47.
std::string number_constant(const std::string& name, const std::string& number) {
  return at_columns("8:78|12:" + name + "|30:value|" + std::to_string(47 - number.size()) + ":" +
                    number + ".");
}

class PreprocessorCases : public PreprocessorTest {
 protected:
  void fresh() {
    reset_preprocessor(cx);
    reset_name_table(cx);
  }
};

TEST_F(PreprocessorCases, OperatorsInConditionsAndInConstantBodies) {
  struct Case {
    const char* expression;
    const char* value;     // in a condition
    const char* constant;  // the constant of a macro with the expression as its body
  } cases[] = {
      {"256 >> 2", "64", "64"},
      {"-5 >> 1", "-2", "-2"},
      {"7 / 0", "7", "7"},
      {"7 % 0", "7", "7"},
      // Comparisons and the conditional expression are not in the grammar
      // of constant bodies.
      {"1 != 1", "0", nullptr},
      {"1 ? 0 : 1", "1", nullptr},  // the value of the condition
  };
  for (const Case& c : cases) {
    fresh();
    // The condition holds its value; a wrong value takes the else group.
    std::string header = std::string("#if (") + c.expression + ") == " + c.value +
                         "\n#define HOLDS 1\n#else\n#define DIFFERS 1\n#endif\n"
                         "#define K " + c.expression + "\n";
    Lines expected{number_constant("HOLDS", "1")};
    if (c.constant) expected.push_back(number_constant("K", c.constant));
    EXPECT_EQ(convert(header), expected) << c.expression;
  }
  // The same operators as the whole condition: true or false by the value.
  fresh();
  EXPECT_EQ(convert("#if 256 >> 2\n#define Y1 1\n#endif\n#if 1 != 1\n#define Y2 2\n#endif\n"
                    "#if 1 ? 0 : 1\n#define Y3 3\n#endif\n#if 7 % 0\n#define Y4 4\n#endif\n"
                    "#if -5 >> 1\n#define Y5 5\n#endif\n"),
            (Lines{number_constant("Y1", "1"), number_constant("Y3", "3"),
                   number_constant("Y4", "4"), number_constant("Y5", "5")}));
}

class DeclarationsAfterExpansion : public PreprocessorCases {
 protected:
  void SetUp() override { PreprocessorCases::SetUp(); }
};

TEST_F(DeclarationsAfterExpansion, ASelfReferenceStopsAfterSixPassesAndLeavesTheName) {
  // The macro's own constant takes the name first.
  EXPECT_EQ(convert("#define SELFT SELFT\ntypedef int SELFT;\n"),
            at_columns({"8:78|12:SELFT|30:value \"SELFT\".",
                        "8:01|12:1SELFT|30:is typedef|47:usage int."}));
  // Two macros naming each other: six passes bring P back to P and Q back
  // to Q (an odd count would swap them), in declarations and in Q's own
  // constant (P's is made while Q is no macro yet).
  fresh();
  EXPECT_EQ(convert("#define P Q\n#define Q P\ntypedef int P;\ntypedef short Q;\n"),
            at_columns({"8:78|12:P|30:value \"Q\".", "8:78|12:Q|30:value \"Q\".",
                        "8:01|12:1P|30:is typedef|47:usage int.",
                        "8:01|12:1Q|30:is typedef|47:usage short."}));
}

TEST_F(DeclarationsAfterExpansion, ACallWhoseArgumentsGoOnOnTheNextLinesIsExpanded) {
  // The call takes the next lines in, as C reads it; a directive line ends
  // the taking (the call stays unexpanded then) and is still handled.
  EXPECT_EQ(convert("#define PAIR(a, b) a b\n"
                    "typedef PAIR(unsigned,\n  short) W;\n"
                    "typedef PAIR(unsigned,\n\n   short\n ) X;\n"),
            (Lines{at_columns("8:01|12:W|30:is typedef|47:usage uns-short."),
                   at_columns("8:01|12:X|30:is typedef|47:usage uns-short.")}));
  fresh();
  EXPECT_EQ(convert("#define PAIR(a, b) a b\n"
                    "typedef PAIR(unsigned,\n#define Y 7\n  short) W;\n"),
            (Lines{at_columns("8:78|12:Y|30:value|46:7."), "", "Unknown name PAIR"}));
}

TEST_F(DeclarationsAfterExpansion, CommandLineMacrosServeDeclarationsAndGiveNoConstant) {
  // A macro without a value (API) leaves nothing in a declaration, as an
  // empty #define does.
  EXPECT_EQ(convert("typedef WORD T;\ntypedef char B[N];\n#if N == 4 && defined WORD\n"
                    "typedef int OK;\n#endif\nAPI typedef int API E;\n",
                    "-DWORD=short -DN=4 -DAPI"),
            at_columns({"8:01|12:T|30:is typedef|47:usage short.",
                        "8:01|12:B|30:is typedef|47:pic x(4).",
                        "8:01|12:OK|30:is typedef|47:usage int.",
                        "8:01|12:E|30:is typedef|47:usage int."}));
}

}  // namespace
