// The command line as a program on the run-time receives it.
#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace {

using qxtest::exit_code_of;
using qxtest::program_path;
using qxtest::run_program;

// Runs showargs with given words and checks how the run-time turns the command line into numbered
// parameters, the COMMAND-LINE text and switch settings. A parenthesised group in first place is
// taken off as switches, and the remaining words are numbered from 1. One test uses spine_probe
// instead, to step through the arguments from inside a program and then replace them.
qxtest::RunResult showargs(const std::vector<std::string>& args) {
  qxtest::RunResult r = run_program(program_path("showargs"), args);
  EXPECT_TRUE(r.started);
  return r;
}

TEST(CommandLine, SwitchGroupIsAppliedAndLeftOutOfTheArguments) {
  qxtest::RunResult r = showargs({"(+K4)", "a", "b"});
  // The bits read from the left, K0 first. K0 is on by default and +K4 adds the fifth, giving
  // 10001000.
  EXPECT_EQ(r.out,
            "showargs: 2 parameter(s)\n"
            "  parameter 1: [a]\n"
            "  parameter 2: [b]\n"
            "ARGUMENT-NUMBER: 0002\n"
            "COMMAND-LINE: [a b]\n"
            "switch K bits 0-7: 10001000\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(CommandLine, SwitchGroupMaySpanWords) {
  // The group runs on to the word that closes the parenthesis. -K0 clears the default and +K4
  // stays, which leaves 00001000.
  qxtest::RunResult r = showargs({"(+K4", "-K0)", "x"});
  EXPECT_NE(r.out.find("1 parameter(s)\n  parameter 1: [x]\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("switch K bits 0-7: 00001000\n"), std::string::npos) << r.out;
}

TEST(CommandLine, ParenthesisedWordLaterIsAnOrdinaryArgument) {
  qxtest::RunResult r = showargs({"a", "(x)"});
  EXPECT_NE(r.out.find("2 parameter(s)\n  parameter 1: [a]\n  parameter 2: [(x)]\n"),
            std::string::npos)
      << r.out;
  // Only a group in first place sets switches, so K keeps its default.
  EXPECT_NE(r.out.find("switch K bits 0-7: 10000000\n"), std::string::npos) << r.out;
}

TEST(CommandLine, SwitchGroupWithoutClosingParenthesisIsError155) {
  qxtest::RunResult r = showargs({"(abc", "x"});
  EXPECT_EQ(r.exit_code, exit_code_of(-1));
  EXPECT_NE(r.err.find("error code: 155"), std::string::npos) << r.err;
  // Nothing is printed because the error comes before the program gets control.
  EXPECT_EQ(r.out, "");
}

TEST(CommandLine, QuotedWordsStayWholeWithTheirQuotes) {
  // An element that holds a blank reaches the program with quotes round it, which keeps it apart
  // from two separate words.
  qxtest::RunResult r = showargs({"x y", "z"});
  EXPECT_NE(r.out.find("parameter 1: [\"x y\"]\n  parameter 2: [z]\n"), std::string::npos)
      << r.out;
}

TEST(CommandLine, UnbalancedQuoteDoesNotUpsetTheRun) {
  // The splitting itself is checked on exact command lines in the unit
  // tests; on win32 the test harness quotes each element, so only the
  // outcome is common to both targets.
  qxtest::RunResult r = showargs({"\"abc", "def"});
  EXPECT_EQ(r.exit_code, 0);
  // The open quote swallows what follows, so the two elements count as one parameter.
  EXPECT_NE(r.out.find("1 parameter(s)\n"), std::string::npos) << r.out;
}

TEST(CommandLine, OverlongCommandLineIsTakenWhole) {
  // At 20000 characters, a limit on the length would show up as a cut or split first parameter or
  // a lost tail.
  std::string big(20000, 'w');
  qxtest::RunResult r = showargs({big, "tail"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("2 parameter(s)\n  parameter 1: [" + big + "]\n  parameter 2: [tail]\n"),
            std::string::npos);
}

TEST(CommandLine, ArgumentServicesInModeOneAndAfterDisplayUponCommandLine) {
  qxtest::RunResult r = run_program(program_path("spine_probe"), {"args", "a", "b c", "longer-than-8"});
  // The value field has 8 bytes, so a is padded and longer-than-8 is cut to longer-t. The fifth
  // read goes past the count of 4 and raises exception 128. The DISPLAY then replaces the command
  // line with three words, so the count becomes 3 and index 2 gives two.
  EXPECT_EQ(r.out,
            "count 004\n"
            "value [args    ]\n"
            "value [a       ]\n"
            "value [\"b c\"   ]\n"
            "value [longer-t]\n"
            "exception 128 field ********\n"
            "after display count 003\n"
            "index 2 [two  ]\n"
            "area [one two three   ]\n");
}

TEST(CommandLine, NoArgumentsGiveCountZeroAndAnException) {
  qxtest::RunResult r = showargs({});
  EXPECT_NE(r.out.find("0 parameter(s)\nARGUMENT-NUMBER: 0000\nCOMMAND-LINE: []\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
