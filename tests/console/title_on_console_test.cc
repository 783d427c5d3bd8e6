// On a console that the test shares with the program (win32), the console
// keeps the program's name as its title for the run and gets the old title
// back at the end. Terminals are tested on a pseudo-terminal instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_session.h"
#include "platform/console.h"
#include "platform/pty.h"
#include "tests/support/run_program.h"

namespace {

class ConsoleWindowOnConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (platform::PtySession::supported())
      GTEST_SKIP() << "terminals are tested on a pseudo-terminal";
    if (!platform::console_present()) {
      if (std::getenv("QX_EXPECT_CONSOLE")) FAIL() << "no console, though one was expected";
      GTEST_SKIP() << "this process has no console";
    }
  }
};

TEST_F(ConsoleWindowOnConsole, TitleIsTheProgramsNameForTheRun) {
  ASSERT_EQ(platform::open_console(), platform::kOk);
  ASSERT_EQ(platform::set_console_title("title before the run"), platform::kOk);
  qxtest::RunResult r =
      qxtest::run_program(qxtest::program_path("console_window_probe"), {"title"});
  // A program that makes no screen operation has the title for its run too.
  qxtest::RunResult peek =
      qxtest::run_program(qxtest::program_path("console_window_probe"), {"peek_title"});
  std::string after;
  EXPECT_EQ(platform::get_console_title(&after), platform::kOk);
  platform::close_console();
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("title=console_window_probe"), std::string::npos) << r.out;
  EXPECT_EQ(after, "title before the run");
  EXPECT_NE(peek.out.find("title=console_window_probe"), std::string::npos) << peek.out;
}

TEST_F(ConsoleWindowOnConsole, The129thWaitingKeyPushesOutTheFirst) {
  using namespace qx::con;
  ASSERT_EQ(console_start(), 0);
  ASSERT_TRUE(console_has_screen());
  // What the console had waiting goes first.
  while (console_read_key(100) != -1) {
  }
  platform::KeyEvent k;
  k.virtual_key = 'B';
  k.character = 'b';
  ASSERT_EQ(platform::inject_console_key(k), platform::kOk);
  k.virtual_key = 'A';
  k.character = 'a';
  for (int i = 0; i < 128; ++i) ASSERT_EQ(platform::inject_console_key(k), platform::kOk);
  std::vector<int32_t> keys;
  for (int32_t v; (v = console_read_key(0)) != -1 && keys.size() < 200;) keys.push_back(v);
  console_stop();
  // The console may add an event of its own now and then, which pushes out
  // one more: the queue still gives exactly 128 and never the first key.
  ASSERT_EQ(keys.size(), 128u);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 0x3062), 0) << "the first key, b, was dropped";
  EXPECT_GE(std::count(keys.begin(), keys.end(), 0x1E61), 127);
}

}  // namespace
