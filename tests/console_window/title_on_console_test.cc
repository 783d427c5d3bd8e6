// On a console that the test shares with the program (win32), the console
// keeps the program's name as its title for the run and gets the old title
// back at the end. Terminals are tested on a pseudo-terminal instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/pty.h"
#include "tests/support/run_program.h"

namespace {

TEST(ConsoleWindowOnConsole, TitleIsTheProgramsNameForTheRun) {
  if (platform::PtySession::supported()) GTEST_SKIP() << "terminals are tested on a pseudo-terminal";
  if (!platform::console_present()) {
    if (std::getenv("QX_EXPECT_CONSOLE")) FAIL() << "no console, though one was expected";
    GTEST_SKIP() << "this process has no console";
  }
  ASSERT_EQ(platform::open_console(), platform::kOk);
  ASSERT_EQ(platform::set_console_title("title before the run"), platform::kOk);
  qxtest::RunResult r =
      qxtest::run_program(qxtest::program_path("console_window_probe"), {"title"});
  std::string after;
  EXPECT_EQ(platform::get_console_title(&after), platform::kOk);
  platform::close_console();
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("title=console_window_probe"), std::string::npos) << r.out;
  EXPECT_EQ(after, "title before the run");
}

}  // namespace
