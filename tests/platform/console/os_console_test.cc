// The console backends, driven through the console_child program: on a
// pseudo-terminal (POSIX) from the terminal's side, and with no terminal at
// all (both backends).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"
#include "platform/pty.h"
#include "platform/time.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

constexpr int kWaitMs = 10000;

::testing::AssertionResult Contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no \"" << part << "\" in:\n" << text;
}

class ConsoleOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PtySession::supported()) GTEST_SKIP() << "no pseudo-terminals on this platform";
  }

  // Starts the child on a terminal of `size` and answers its cursor
  // position query with `reply` (nothing when empty).
  void start(const std::vector<std::string>& args, ConsoleSize size, const std::string& reply) {
    std::vector<std::string> argv{qxtest::program_path("console_child")};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(pty_.start(argv[0], argv, size), kOk);
    before_ = pty_.initial_modes();
    ASSERT_TRUE(before_.canonical && before_.echo && before_.signals);
    ASSERT_TRUE(pty_.read_until("\x1b[6n", kWaitMs)) << pty_.output();
    if (!reply.empty()) {
      ASSERT_EQ(pty_.write(reply), kOk);
    }
    ASSERT_TRUE(pty_.read_until("ready", kWaitMs)) << pty_.output();
  }

  void expect_raw_now() {
    TerminalModes now = pty_.modes();
    EXPECT_FALSE(now.canonical);
    EXPECT_FALSE(now.echo);
    EXPECT_TRUE(now.signals) << "Ctrl-C must still be a signal";
  }

  // The output after the first occurrence of `marker`.
  std::string after(const std::string& marker) const {
    size_t at = pty_.output().find(marker);
    return at == std::string::npos ? std::string() : pty_.output().substr(at);
  }

  PtySession pty_;
  TerminalModes before_;
};

TEST_F(ConsoleOnTerminal, ReadsKeysInRawModeAndRestoresTheModes) {
  // "z" is typed ahead of the cursor report and must not be lost.
  ASSERT_NO_FATAL_FAILURE(start({"keys", "7"}, {100, 30}, "z\x1b[4;7R"));
  EXPECT_TRUE(Contains(pty_.output(), "cursor=6,3 size=100x30"));
  expect_raw_now();
  // Return must arrive as 0x0D (no CR to LF translation), a lone ESC must be
  // Escape once the terminal is quiet, Ctrl-Q must reach the program (no
  // flow control) and so must Ctrl-Z (no job-control stop).
  ASSERT_EQ(pty_.write("\r"), kOk);
  ASSERT_EQ(pty_.write("\x1b"), kOk);
  sleep_ms(300);
  ASSERT_EQ(pty_.write("\x1b[1;5DA\x11\x1a"), kOk);
  ASSERT_TRUE(pty_.read_until("closed", kWaitMs)) << pty_.output();
  const std::string out = pty_.output();
  const char* kExpected[] = {
      "key vk=5A ch=7A st=0000",  // z
      "key vk=0D ch=0D st=0000",  // Return
      "key vk=1B ch=1B st=0000",  // Escape
      "key vk=25 ch=00 st=0108",  // control left (enhanced)
      "key vk=41 ch=41 st=0010",  // shift a
      "key vk=51 ch=11 st=0008",  // control q
      "key vk=5A ch=1A st=0008",  // control z
  };
  size_t at = 0;
  for (const char* line : kExpected) {
    size_t found = out.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " in order, in:\n" << out;
    if (found != std::string::npos) at = found;
  }
  EXPECT_TRUE(Contains(out, "queue empty"));
  EXPECT_EQ(out.find("^["), std::string::npos) << "keys were echoed";
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(sig, 0);
  EXPECT_TRUE(pty_.modes() == before_) << "terminal modes not restored";
}

TEST_F(ConsoleOnTerminal, CtrlCEndsTheProgramAndRestoresTheModes) {
  ASSERT_NO_FATAL_FAILURE(start({"hold"}, {80, 24}, ""));
  EXPECT_TRUE(Contains(pty_.output(), "cursor=0,0 size=80x24")) << "no cursor report: home";
  expect_raw_now();
  size_t ready_end = pty_.output().size();
  ASSERT_EQ(pty_.write("\x03"), kOk);
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig)) << pty_.output();
  EXPECT_EQ(sig, SIGINT);
  EXPECT_TRUE(pty_.modes() == before_) << "terminal modes not restored after SIGINT";
  // The colours and the cursor were given back on the way out.
  EXPECT_TRUE(Contains(pty_.output().substr(ready_end), "\x1b[0m\x1b[?25h"));
}

TEST_F(ConsoleOnTerminal, CtrlCRoutedToAnExitRestoresTheModes) {
  // The run-time's way: the signal thread takes Ctrl-C and ends the run
  // through exit(), which closes the console.
  ASSERT_NO_FATAL_FAILURE(start({"routed"}, {80, 24}, "\x1b[1;1R"));
  expect_raw_now();
  size_t ready_end = pty_.output().size();
  ASSERT_EQ(pty_.write("\x03"), kOk);
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig)) << pty_.output();
  EXPECT_EQ(sig, 0);
  EXPECT_EQ(code, 254);
  EXPECT_TRUE(pty_.modes() == before_) << "terminal modes not restored after exit()";
  EXPECT_TRUE(Contains(pty_.output().substr(ready_end), "\x1b[0m\x1b[?25h"));
}

TEST_F(ConsoleOnTerminal, ScreenOperationsPaintTheTerminalAndReadBack) {
  ASSERT_NO_FATAL_FAILURE(start({"screen"}, {40, 12}, "\x1b[1;1R"));
  ASSERT_TRUE(pty_.read_until("done", kWaitMs)) << pty_.output();
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig));
  EXPECT_EQ(code, 0);
  const std::string out = pty_.output();
  // Four cells from column 38 of line 1 on a 40-column screen: two on line
  // 1 and two wrapped to line 2, painted at those positions in red on blue.
  EXPECT_TRUE(Contains(out, "wrap: W/14 X/14 Y/14 Z/14 "));
  EXPECT_TRUE(Contains(out, "\x1b[2;39H\x1b[0;31;44mWX"));
  EXPECT_TRUE(Contains(out, "\x1b[3;1H\x1b[0;31;44mYZ"));
  // Per-cell attributes, then an attribute-only write that keeps the 'b'.
  EXPECT_TRUE(Contains(out, "cells: a/1E b/4F "));
  EXPECT_TRUE(Contains(out, "\x1b[5;5H\x1b[0;97;41mb"));
  // Scrolling columns 0-1 of lines 5-6 up one line leaves column 2 alone.
  EXPECT_TRUE(Contains(out, "scroll: 1/02 2/02 c/07 | ./07 ./07 3/02 "));
  EXPECT_TRUE(Contains(out, "off screen: 87 0"));
  EXPECT_TRUE(Contains(out, "\x1b]0;child title\a"));
  EXPECT_TRUE(Contains(out, "title: child title"));
  EXPECT_TRUE(Contains(out, "\x1b[?25l"));
  EXPECT_TRUE(Contains(out, "shape: 100 0"));
  EXPECT_TRUE(Contains(out, "\x1b[9;8H"));
  EXPECT_TRUE(Contains(out, "at: 7,8"));
  EXPECT_TRUE(Contains(out, "mode: 01"));
  // Closing gives back the cursor shape and visibility.
  EXPECT_TRUE(Contains(after("done"), "\x1b[0 q\x1b[?25h"));
  EXPECT_TRUE(pty_.modes() == before_);
}

TEST_F(ConsoleOnTerminal, TeletypeTextWrapsAndScrollsAtTheBottom) {
  ASSERT_NO_FATAL_FAILURE(start({"keys", "0"}, {10, 3}, "\x1b[3;1R"));
  // The child wrote its report lines at the bottom of a 3-line screen: each
  // line feed there scrolled the screen with a line feed on the last line
  // (which the terminal's output processing sends on as CR LF).
  ASSERT_TRUE(pty_.read_until("closed", kWaitMs)) << pty_.output();
  const std::string out = pty_.output();
  EXPECT_TRUE(Contains(out, "\x1b[3;1H\x1b[0m\r\n"));
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig));
  EXPECT_EQ(code, 0);
}

TEST_F(ConsoleOnTerminal, AResizedWindowIsAnEventAndTheNewSize) {
  ASSERT_NO_FATAL_FAILURE(start({"keys", "1"}, {80, 24}, "\x1b[1;1R"));
  ASSERT_EQ(pty_.resize({50, 20}), kOk);
  ASSERT_TRUE(pty_.read_until("resize 50x20 size 50x20", kWaitMs)) << pty_.output();
  ASSERT_EQ(pty_.write("x"), kOk);
  ASSERT_TRUE(pty_.read_until("closed", kWaitMs)) << pty_.output();
  EXPECT_TRUE(Contains(pty_.output(), "key vk=58 ch=78 st=0000"));
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig));
  EXPECT_EQ(code, 0);
}

TEST_F(ConsoleOnTerminal, ALateCursorReportIsNoKey) {
  // No answer in time: the report that comes later must not read as F3.
  ASSERT_NO_FATAL_FAILURE(start({"keys", "1"}, {80, 24}, ""));
  ASSERT_EQ(pty_.write("\x1b[5;9R"), kOk);
  sleep_ms(100);
  ASSERT_EQ(pty_.write("x"), kOk);
  ASSERT_TRUE(pty_.read_until("closed", kWaitMs)) << pty_.output();
  EXPECT_TRUE(Contains(pty_.output(), "key vk=58 ch=78 st=0000"));
}

// A terminal in a UTF-8 locale sends and shows the upper half of the code
// page as UTF-8.
class ConsoleOnUtf8Terminal : public ConsoleOnTerminal {
 protected:
  void SetUp() override {
    ConsoleOnTerminal::SetUp();
    had_ = get_env("LC_ALL", &old_);
    ASSERT_EQ(set_env("LC_ALL", "C.UTF-8"), kOk);
  }
  void TearDown() override { set_env("LC_ALL", had_ ? old_ : ""); }
  bool had_ = false;
  std::string old_;
};

TEST_F(ConsoleOnUtf8Terminal, LatinCharactersTravelAsUtf8) {
  ASSERT_NO_FATAL_FAILURE(start({"keys", "3"}, {80, 24}, "\x1b[1;1R"));
  ASSERT_EQ(pty_.write("\xc3\xa9"), kOk);      // e acute
  ASSERT_EQ(pty_.write("\xe2\x82\xac"), kOk);  // euro sign: not in the code page
  ASSERT_EQ(pty_.write("\x1b\xc3\xa9"), kOk);  // alt e acute
  ASSERT_TRUE(pty_.read_until("closed", kWaitMs)) << pty_.output();
  const std::string out = pty_.output();
  EXPECT_TRUE(Contains(out, "key vk=00 ch=E9 st=0000 echo=\xc3\xa9"));
  EXPECT_TRUE(Contains(out, "key vk=00 ch=3F st=0000"));
  EXPECT_TRUE(Contains(out, "key vk=00 ch=E9 st=0002 echo=\xc3\xa9"));
}

TEST(ConsoleWithoutTerminal, ReportsNoConsoleAndTheStreamsStayUsable) {
  qxtest::TempDir dir;
  std::string in = dir.file("in"), out = dir.file("out");
  qxtest::write_file(in, "hello\nworld\n");
  std::string child = qxtest::program_path("console_child");
  int code = -1;
  ASSERT_EQ(run_without_terminal(child, {child, "none"}, in, out, &code), kOk);
  EXPECT_EQ(code, 0);
  std::string got = qxtest::read_file(out);
  EXPECT_TRUE(Contains(got, "present=0 open="));
  EXPECT_EQ(got.find(" open=0 "), std::string::npos) << got;
  EXPECT_TRUE(Contains(got, "is_open=0 size=80x25 text=6 event_end=1\n"));
  EXPECT_TRUE(Contains(got, "input=hello\nworld\n"));
}

// Where the console can be driven from inside the process (a Win32
// console), the same operations are checked against what the console reads
// back. Terminals are driven from outside, above.
class ConsoleInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PtySession::supported()) GTEST_SKIP() << "terminals are tested on a pseudo-terminal";
    if (!console_present()) {
      // A run that was set up on a console must not pass by skipping.
      if (std::getenv("QX_EXPECT_CONSOLE")) FAIL() << "no console, though one was expected";
      GTEST_SKIP() << "this process has no console";
    }
    ASSERT_EQ(open_console(), kOk);
  }
  void TearDown() override { close_console(); }

  // The cells as "c/AA" items, as the child reports them.
  std::string read(ConsolePos pos, size_t n) {
    std::vector<ConsoleCell> cells(n);
    size_t got = 0;
    EXPECT_EQ(read_console_cells(pos, cells.data(), n, &got), kOk);
    std::string s;
    char buf[16];
    for (size_t i = 0; i < got; ++i) {
      std::snprintf(buf, sizeof buf, "%c/%02X ", cells[i].ch, cells[i].attr);
      s += buf;
    }
    return s;
  }
};

TEST_F(ConsoleInProcess, WritesReadBackWithTheirAttributes) {
  ConsoleSize size = console_size();
  ASSERT_GE(size.columns, 10);
  ASSERT_GE(size.lines, 8);
  size_t n = 0;
  // Wrapping at the right edge.
  ASSERT_EQ(write_console_chars({size.columns - 2, 1}, "WXYZ", 4, 0x14, &n), kOk);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(read({size.columns - 2, 1}, 4), "W/14 X/14 Y/14 Z/14 ");
  ConsoleCell cells[2] = {{'a', 0x1E}, {'b', 0x70}};
  ASSERT_EQ(write_console_cells({3, 4}, cells, 2), kOk);
  uint16_t attr = 0x4F;
  ASSERT_EQ(write_console_attrs({4, 4}, &attr, 1), kOk);
  EXPECT_EQ(read({3, 4}, 2), "a/1E b/4F ");
  // A rectangle scrolled up one line; the column beside it stays.
  write_console_chars({0, 5}, "abc", 3, 0x07);
  write_console_chars({0, 6}, "123", 3, 0x02);
  ASSERT_EQ(scroll_console({0, 5, 1, 6}, 1, {'.', 0x07}), kOk);
  EXPECT_EQ(read({0, 5}, 3), "1/02 2/02 c/07 ");
  EXPECT_EQ(read({0, 6}, 3), "./07 ./07 3/02 ");
  EXPECT_EQ(write_console_chars({size.columns, 0}, "q", 1, 7, &n), kErrorInvalidParameter);
}

TEST_F(ConsoleInProcess, CursorTitleAndInputMode) {
  ASSERT_EQ(set_console_cursor({7, 3}), kOk);
  ConsolePos pos{};
  ASSERT_EQ(get_console_cursor(&pos), kOk);
  EXPECT_EQ(pos.column, 7);
  EXPECT_EQ(pos.line, 3);
  ASSERT_EQ(set_console_title("in-process title"), kOk);
  std::string title;
  ASSERT_EQ(get_console_title(&title), kOk);
  EXPECT_EQ(title, "in-process title");
  uint32_t mode = 0;
  ASSERT_EQ(get_console_input_mode(&mode), kOk);
  ASSERT_EQ(set_console_input_mode(kInputProcessed), kOk);
  uint32_t now = 0;
  ASSERT_EQ(get_console_input_mode(&now), kOk);
  EXPECT_EQ(now & (kInputProcessed | kInputLine | kInputEcho), kInputProcessed);
  set_console_input_mode(mode);
}

TEST_F(ConsoleInProcess, TeletypeTextClearAndCursorShape) {
  ASSERT_EQ(clear_console(0x1F), kOk);
  ConsolePos pos{-1, -1};
  ASSERT_EQ(get_console_cursor(&pos), kOk);
  EXPECT_EQ(pos.column, 0);
  EXPECT_EQ(pos.line, 0);
  EXPECT_EQ(read({0, 2}, 2), " /1F  /1F ");
  ASSERT_EQ(set_console_cursor({2, 1}), kOk);
  ASSERT_EQ(set_console_text_attr(0x0A), kOk);
  const char text[] = "ab\ncd\tx";
  ASSERT_EQ(write_console_text(text, sizeof text - 1), kOk);
  EXPECT_EQ(read({2, 1}, 2), "a/0A b/0A ");
  EXPECT_EQ(read({0, 2}, 2), "c/0A d/0A ");
  EXPECT_EQ(read({8, 2}, 1), "x/0A ");
  ASSERT_EQ(get_console_cursor(&pos), kOk);
  EXPECT_EQ(pos.column, 9);
  EXPECT_EQ(pos.line, 2);
  ASSERT_EQ(set_console_cursor_shape(100, false), kOk);
  int percent = 0;
  bool visible = true;
  ASSERT_EQ(get_console_cursor_shape(&percent, &visible), kOk);
  EXPECT_EQ(percent, 100);
  EXPECT_FALSE(visible);
  EXPECT_EQ(set_console_cursor_shape(0, true), kErrorInvalidParameter);
}

TEST_F(ConsoleInProcess, KeyEventsComeBackAsTyped) {
  ConsoleEvent ev;
  while (read_console_event(&ev, 0) == ReadStatus::kEvent) {
  }
  KeyEvent typed;
  typed.virtual_key = kVkF1 + 10;
  typed.control_state = kShiftPressed | kEnhancedKey;
  ASSERT_EQ(inject_console_key(typed), kOk);
  // The console may put events of its own first (a modifier key of an
  // earlier key, focus), above all on a busy machine: skip those.
  bool found = false;
  for (int i = 0; i < 100 && !found; ++i) {
    ASSERT_EQ(read_console_event(&ev, 1000), ReadStatus::kEvent);
    found = ev.kind == ConsoleEvent::Kind::kKey && ev.key.virtual_key == kVkF1 + 10;
  }
  ASSERT_TRUE(found) << "the injected key never came back";
  EXPECT_TRUE(ev.key.key_down);
  EXPECT_EQ(ev.key.control_state, kShiftPressed | kEnhancedKey);
  // Every console event is passed through, so the console may add its own
  // (modifier keys, focus); once they are read, a read times out.
  ReadStatus after;
  int others = 0;
  while ((after = read_console_event(&ev, 50)) == ReadStatus::kEvent && others < 100) ++others;
  EXPECT_EQ(after, ReadStatus::kTimeout);
}

TEST(MessageBoxWithoutAWindow, GoesToStandardErrorAndAnswersTheFirstButton) {
  // Only where there is no window system to show the box in: POSIX.
  if (!PtySession::supported()) GTEST_SKIP() << "message boxes are windows here";
  qxtest::TempDir dir;
  std::string in = dir.file("in"), out = dir.file("out");
  qxtest::write_file(in, "");
  std::string child = qxtest::program_path("console_child");
  int code = -1;
  ASSERT_EQ(run_without_terminal(child, {child, "box"}, in, out, &code), kOk);
  EXPECT_EQ(code, 0);
  std::string got = qxtest::read_file(out);
  std::string one = "Caption\nThe text.\n";
  EXPECT_EQ(got, one + one + one + one + "answers=1133\n");
}

}  // namespace
}  // namespace platform
