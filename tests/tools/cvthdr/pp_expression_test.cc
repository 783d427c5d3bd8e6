// Constant expressions: every operator and priority, the fixed results of
// division by zero, overflow and shift counts, sizeof, casts and the
// conditional expression.
#include <gtest/gtest.h>

#include <climits>

#include "tests/tools/cvthdr/pp_test_support.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/pp_expression.h"

namespace {

using cvttest::PreprocessorTest;
using namespace qx::cvthdr;

// Evaluates constant expressions given as text and compares the 32-bit results. value() takes the
// text through the steps of the preprocessor: it is split into tokens, its operands are converted
// to numbers, and the tokens are evaluated. The flag keep_type_words separates the body of a
// constant, where sizeof and casts work, from a condition, where such words count as 0. The
// keyword table has to be built before the first call, or type words would not be recognised.
class Expressions : public PreprocessorTest {
 protected:
  void SetUp() override {
    PreprocessorTest::SetUp();
    build_keyword_table(cx);  // type words are keywords to the parser, as after start-up
  }
  // The value of `text` as a constant body (type words and sizeof kept).
  int32_t value(const std::string& text, bool keep_type_words = true) {
    TokenList line = line_tokens(text);
    // Changes `line` in place, so it has to run before the evaluation reads the tokens.
    convert_operands(cx, line, keep_type_words);
    return evaluate_expression(cx, line);
  }
};

TEST_F(Expressions, TableOfOperatorsAndPriorities) {
  // Right shifts divide and round toward zero, so -5 >> 1 is -2, where an arithmetic shift gives
  // -3. Division or remainder by zero returns the left operand. Comparisons group from the left: 3
  // > 2 > 1 becomes 1 > 1, which is 0. For 6 & 3 ^ 1 | 8 the steps are 2, 3 and 11.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"256 >> 2", 64},         {"-5 >> 1", -2},          {"-5 >> 2", -1},
      {"7 / 0", 7},             {"7 % 0", 7},             {"1 != 1", 0},
      {"1 ? 0 : 1", 1},         {"0 ? 1 : 1", 0},         {"-7 / 2", -3},
      {"-7 % 2", -1},           {"7 % -2", 1},            {"2 + 3 * 4", 14},
      {"(2 + 3) * 4", 20},      {"10 - 2 - 3", 5},        {"100 / 10 / 5", 2},
      {"1 || 0 && 0", 1},       {"(1 || 0) && 0", 0},     {"!0", 1},
      {"!7", 0},                {"~0", -1},               {"- -3", 3},
      {"1 < 2 == 1", 1},        {"2 <= 1", 0},            {"2 >= 2", 1},
      {"3 > 2 > 1", 0},         {"6 & 3 ^ 1 | 8", 11},    {"1 | 2 ^ 3 & 1", 3},
      {"1 + 2 << 1", 6},        {"1 << 2 + 1", 8},        {"5 == 5 && 2 != 3", 1},
      {"0x10 + 010 + 'a'", 16 + 8 + 97},
      // Unary "+", "&", "*", "++", "--" are skipped.
      {"+3", 3},                {"&*4", 4},               {"++2 + --2", 4},
      // Casts, members, subscripts and call arguments are skipped.
      {"(long)3 + 1", 4},       {"(unsigned char *)5", 5}, {"(2)*3", 6},
      {"x.y + 1", 1},           {"p->q + 2", 2},          {"a[3] + 2", 2},
      {"f(1, 2) + 5", 5},
      // sizeof of type names and of expressions (32-bit types).
      {"sizeof(int)", 4},       {"sizeof(char)", 1},      {"sizeof(short)", 2},
      {"sizeof(long double)", 8}, {"sizeof(char *)", 4},  {"sizeof(unsigned)", 4},
      {"sizeof 5", 4},          {"sizeof(1+2) * 2", 8},   {"sizeof(double) + 1", 9},
  };
  for (const Case& c : cases) EXPECT_EQ(value(c.text), c.value) << c.text;
}

TEST_F(Expressions, ArithmeticWrapsInThirtyTwoBitsWithoutUndefinedBehaviour) {
  // Results keep their low 32 bits: 65537 * 65537 is 2^32 + 131073, which leaves 131073. Shift
  // counts of 32 or more give 0, and negative counts leave the operand as it is. The smallest
  // value is written as -2147483647 - 1 because 2147483648 does not fit in 32 signed bits.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"2147483647 + 1", INT32_MIN},
      {"-2147483647 - 2", INT32_MAX},
      {"-(-2147483647 - 1)", INT32_MIN},
      {"(-2147483647 - 1) / -1", INT32_MIN},
      {"(-2147483647 - 1) % -1", 0},
      {"65536 * 65536", 0},
      {"65537 * 65537", 131073},
      {"1 << 31", INT32_MIN},
      {"3 << 31", INT32_MIN},
      {"1 << 32", 0},
      {"-1 >> 32", 0},
      {"1 << 100", 0},
      {"5 << 0", 5},
      {"5 << -3", 5},
      {"-8 >> -1", -8},
      {"(-2147483647 - 1) >> 31", -1},
      {"0xffffffff", -1},
      {"0xffffffff >> 1", 0},  // -1 halved rounds toward zero
      {"-1 / 0", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(value(c.text), c.value) << c.text;
}

TEST_F(Expressions, InAConditionIdentifiersCountAsZero) {
  EXPECT_EQ(value("UNDEFINED + 2", false), 2);
  // Without the type words kept, sizeof has no type to measure and the whole operand comes to 0.
  EXPECT_EQ(value("sizeof(int)", false), 0);
  EXPECT_EQ(value("\"text\" + 1", false), 1);
}

TEST_F(Expressions, AFloatingOperandIsReportedAndCountsAsZero) {
  EXPECT_EQ(value("1.5 + 2"), 2);
  EXPECT_EQ(out, "Floating constant in a constant expression counts as 0\n");
}

TEST_F(Expressions, AnEmptyOrTruncatedExpressionGivesZeroOrItsLeftPart) {
  EXPECT_EQ(value(""), 0);
  EXPECT_EQ(value("3 +"), 3);
  // The missing ")" goes unnoticed here, so a caller that cares has to ask parentheses_balance()
  // first.
  EXPECT_EQ(value("(4"), 4);
}

TEST_F(Expressions, ParenthesesBalance) {
  EXPECT_TRUE(parentheses_balance(line_tokens("((1) + (2))")));
  EXPECT_FALSE(parentheses_balance(line_tokens("((1)")));
  // The counts are equal, but the ")" comes before its "(", so comparing totals would not be
  // enough.
  EXPECT_FALSE(parentheses_balance(line_tokens(") 1 (")));
}

}  // namespace
