/*
 * Checks how an argument vector becomes one command line: elements that are empty or hold a space,
 * tab or quote are wrapped in quotes, the others stay bare.
 */
#include <gtest/gtest.h>

#include "platform/spawn.h"

namespace {

struct QuoteCase {
  std::vector<std::string> argv;
  const char* line;
};

TEST(QuoteCommandLine, EachElementSurvivesTheChildsSplitting) {
  // A backslash is doubled only where a quote follows it, so the one ending "C:\\my dir\\" doubles
  // before the closing quote.
  const QuoteCase cases[] = {
      {{"link.exe", "-lib"}, "link.exe -lib"},
      {{"a b", "c"}, "\"a b\" c"},
      {{""}, "\"\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"C:\\dir\\"}, "C:\\dir\\"},
      {{"C:\\my dir\\"}, "\"C:\\my dir\\\\\""},
      {{"a\\\"b"}, "\"a\\\\\\\"b\""},
      {{"tab\there"}, "\"tab\there\""},
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(platform::quote_command_line(c.argv), c.line);
}

TEST(QuoteCommandLine, ANullTerminatedVectorGivesTheSameLine) {
  const char* argv[] = {"C:\\bin\\libfront.exe", "-lib", "", "a b", "say \"hi\"", "end\\",
                        nullptr};
  std::vector<std::string> same(argv, argv + 6);
  EXPECT_EQ(platform::quote_command_line(argv), platform::quote_command_line(same));
  EXPECT_EQ(platform::quote_command_line(argv),
            "C:\\bin\\libfront.exe -lib \"\" \"a b\" \"say \\\"hi\\\"\" end\\");
}

}  // namespace
