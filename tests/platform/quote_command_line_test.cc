#include <gtest/gtest.h>

#include "platform/spawn.h"

namespace {

struct QuoteCase {
  std::vector<std::string> argv;
  const char* line;
};

TEST(QuoteCommandLine, EachElementSurvivesTheChildsSplitting) {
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

}  // namespace
