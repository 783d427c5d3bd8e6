// Programs on the run-time using the console window: through redirected
// standard streams on both targets, and on a pseudo-terminal where the
// platform has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/pty.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// An upper limit for waiting on the terminal; a passing test goes on as soon as the awaited text
// or exit arrives.
constexpr int kWaitMs = 10000;

// The line end of the C library's standard output in text mode.
#ifdef _WIN32
const std::string kNl = "\r\n";
#else
const std::string kNl = "\n";
#endif

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Moving on by one character also counts overlapping matches.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Runs the probe with redirected streams. Variables go to this child only, unlike in the tests
// that change the environment of the test process.
qxtest::RunResult probe(const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}, const std::string& input = "") {
  return qxtest::run_program(qxtest::program_path("console_window_probe"), args, env, input);
}

TEST(ConsoleWindowStreams, DisplayWithSwitchS5WritesCrLf) {
  qxtest::RunResult r = probe({"display", "ABC"}, {"COBSW=+S5"});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "ABC\r\n");
  // The same to a disk file.
  qxtest::TempDir dir;
  std::string in = dir.file("in"), out = dir.file("out");
  qxtest::write_file(in, "");
  std::string probe_path = qxtest::program_path("console_window_probe");
  // run_without_terminal takes no environment, so the child has to inherit the setting from this
  // process.
  ASSERT_EQ(platform::set_env("COBSW", "+S5"), platform::kOk);
  int code = -1;
  platform::OsError err =
      platform::run_without_terminal(probe_path, {probe_path, "display", "ABC"}, in, out, &code);
  // Cleared ahead of the assertion, which would leave the test on failure and pass the setting on
  // to later ones.
  platform::set_env("COBSW", "");
  ASSERT_EQ(err, platform::kOk);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(qxtest::read_file(out), "ABC\r\n");
  qxtest::RunResult plain = probe({"display", "ABC"});
  EXPECT_EQ(plain.out, "ABC" + kNl) << "without the switch the text goes out as it is";
}

// The probe accepts three times into an area of two characters. "xyz" keeps "xy", and its z is
// dropped instead of turning up in the next answer; the third accept finds the input at its end
// and reports -1.
TEST(ConsoleWindowStreams, AcceptKeepsTheAreaAndGoesOnWithTheNextLine) {
  struct {
    std::vector<std::string> env;
    std::string input;
    std::string out;
  } cases[] = {
      {{}, "xyz\nab\n", "[xy][ab][-1]" + kNl},
      {{"COBSW=+S5"}, "xyz\r\nab\r\n", "[xy][ab][-1]\r\n"},
      {{"COBSW=+S5"},
       "xyz\rab\x1A"
       "cd\n",
       "[xy][ab][-1]\r\n"},
  };
  // In the last case a lone CR ends the first line and the 1A byte ends the input, so "cd" is
  // never returned. The literal is split there because c and d would otherwise count as hex digits
  // of the escape.
  for (auto& c : cases) {
    qxtest::RunResult r = probe({"accept", "3", "2"}, c.env, c.input);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, c.out) << c.input;
  }
}

TEST(ConsoleWindowStreams, ColourByName) {
  qxtest::TempDir dir;
  // Decimal components with uneven spacing, a tab and a comment line. 12, 34 and 56 are hex 0C, 22
  // and 38, reported in the high byte as 0C00 2200 3800; the name is looked up in another case
  // than it is written here.
  qxtest::write_file(dir.file("rgb.txt"), "# test colours\n 12  34 56\tHarbourGrey\n");
  struct {
    std::string name;
    std::vector<std::string> env;
    std::string out;
  } cases[] = {
      {"#f00", {}, "result=0 rgb=F000 0000 0000 " + kNl},
      {"harbourgrey", {"COBDIR=" + dir.path()}, "result=0 rgb=0C00 2200 3800 " + kNl},
      {"red", {"COBDIR=" + dir.path()}, "result=1 rgb=0000 0000 0000 " + kNl},
      {"red", {}, "result=0 rgb=FF00 0000 0000 " + kNl},  // the built-in list
      {"nosuchcolour", {}, "result=1 rgb=0000 0000 0000 " + kNl},
  };
  // "red" is tried with and without COBDIR: the file found there replaces the built-in list, so a
  // name missing from it fails.
  for (auto& c : cases) {
    qxtest::RunResult r = probe({"colour", c.name}, c.env);
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

// Without a terminal to ask, the height comes from the bits of switch C: 25 lines by default, 43
// with bit 4 and 50 with bit 5.
TEST(ConsoleWindowStreams, ScreenHeightOfSwitchCWithoutAConsole) {
  qxtest::TempDir dir;
  std::string in = dir.file("in"), out = dir.file("out");
  qxtest::write_file(in, "");
  std::string probe_path = qxtest::program_path("console_window_probe");
  struct {
    std::string cobsw;
    std::string size;
  } cases[] = {{"", "size=80x25"}, {"+C4", "size=80x43"}, {"+C5", "size=80x50"}};
  for (auto& c : cases) {
    ASSERT_EQ(platform::set_env("COBSW", c.cobsw), platform::kOk);
    int code = -1;
    ASSERT_EQ(platform::run_without_terminal(probe_path, {probe_path, "size"}, in, out, &code),
              platform::kOk);
    EXPECT_EQ(code, 0);
    EXPECT_NE(qxtest::read_file(out).find(c.size), std::string::npos)
        << c.cobsw << ": " << qxtest::read_file(out);
  }
  platform::set_env("COBSW", "");
}

TEST(ConsoleWindowStreams, MessageBoxWithoutAWindowGoesToStandardError) {
  if (!platform::PtySession::supported()) GTEST_SKIP() << "message boxes are windows here";
  qxtest::RunResult r = probe({"box", "6", "2"});
  EXPECT_EQ(r.out, "box=2" + kNl) << "Yes, the first button";
  // The program's name, the caption and the text go to standard error, so standard output holds
  // just the result line.
  EXPECT_NE(r.err.find("console_window_probe\nThe caption\n\nThe text\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(probe({"box", "9", "1"}).out, "box=1" + kNl) << "OK, the first button";
}

// Runs the probe on a pseudo-terminal, with the test playing the terminal's part. Variables are
// set through env() before start(), since the child inherits them when it is created. The modes
// noted at the start let a test check that the terminal was put back after the run.
class ConsoleWindowOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests need no check of their own.
    if (!platform::PtySession::supported()) GTEST_SKIP() << "no pseudo-terminals on this platform";
  }
  void TearDown() override {
    // Runs after a failed test too, so no setting reaches the next one.
    for (const std::string& name : env_set_) platform::set_env(name, "");
  }
  // An environment variable of the next child (the pseudo-terminal's child
  // inherits this process's environment).
  void env(const std::string& name, const std::string& value) {
    // A fatal assertion leaves only this helper, so callers wrap it, like start(), in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(platform::set_env(name, value), platform::kOk);
    env_set_.push_back(name);
  }
  std::vector<std::string> env_set_;
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{qxtest::program_path("console_window_probe")};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(pty_.start(argv[0], argv, {80, 24}), platform::kOk);
    before_ = pty_.initial_modes();
    // The program asks for the cursor position, and a real terminal would answer by itself. Here
    // the test must reply, with row 1 and column 1, before it waits for "ready".
    ASSERT_TRUE(pty_.read_until("\x1b[6n", kWaitMs)) << pty_.output();
    ASSERT_EQ(pty_.write("\x1b[1;1R"), platform::kOk);
    ASSERT_TRUE(pty_.read_until("ready", kWaitMs)) << pty_.output();
  }
  platform::PtySession pty_;
  platform::TerminalModes before_;
};

TEST_F(ConsoleWindowOnTerminal, DisplayAcceptAndAKeyThenTheTerminalComesBack) {
  ASSERT_NO_FATAL_FAILURE(start({"terminal"}));
  EXPECT_NE(pty_.output().find("title=console_window_probe"), std::string::npos) << pty_.output();
  EXPECT_NE(pty_.output().find("\x1b]0;console_window_probe"), std::string::npos)
      << "the terminal is titled with the program's name";
  // Has to be looked at while the program runs, as the modes are expected to be back after it
  // ends.
  EXPECT_FALSE(pty_.modes().canonical) << "the window reads keys one by one";
  ASSERT_EQ(pty_.write("helx\x7f"
                       "lo world\r"),
            platform::kOk);
  // Waits for the line to be reported before sending F1, so that the key goes to the key read that
  // follows and not into the line.
  ASSERT_TRUE(pty_.read_until("line=", kWaitMs)) << pty_.output();
  ASSERT_EQ(pty_.write("\x1bOP"), platform::kOk);  // F1
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig)) << pty_.output();
  EXPECT_EQ(code, 0);
  const std::string& out = pty_.output();
  // Backspace took the x back; five characters are kept.
  EXPECT_NE(out.find("line=hello\x1b["), std::string::npos) << out;
  EXPECT_NE(out.find("key 3B00"), std::string::npos) << out;
  EXPECT_NE(out.find("focus=C0000001"), std::string::npos) << out;
  EXPECT_TRUE(pty_.modes() == before_) << "terminal modes not restored";
}

// The probe needs no keys here. It prints what it reads back from its cells, and the test checks
// that report as well as the escape sequences that reached the terminal.
TEST_F(ConsoleWindowOnTerminal, CellsCarryAttributeWordsAndScroll) {
  ASSERT_NO_FATAL_FAILURE(start({"screen"}));
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig)) << pty_.output();
  EXPECT_EQ(code, 0);
  const std::string& out = pty_.output();
  // Red on black reads back with all three red bits and both "given" bits;
  // the word 0 took the default, white on black.
  EXPECT_NE(out.find("write=0 read=0 text=AB words=9C080000,9FF80000"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[0;31;40mA\x1b[0;37;40mB"), std::string::npos)
      << "red on black, then white on black, on the terminal";
  EXPECT_NE(out.find("scroll=0 text=[  ] words=9FF80000"), std::string::npos) << out;
  EXPECT_NE(out.find("bell=0 shape=0"), std::string::npos) << out;
  // Title sequences end with a BEL too: one more BEL than titles is the bell.
  EXPECT_GT(std::count(out.begin(), out.end(), '\x07'),
            static_cast<std::ptrdiff_t>(count_of(out, "\x1b]")))
      << "the bell reached the terminal";
}

// Ctrl-C, and Ctrl-\ for Ctrl-Break: signals 2 and 21 end the run with -2.
class ConsoleWindowEndedByKey : public ConsoleWindowOnTerminal,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(ConsoleWindowEndedByKey, TheRunEndsAndTheTerminalComesBack) {
  ASSERT_NO_FATAL_FAILURE(start({"hold"}));
  ASSERT_EQ(pty_.write(GetParam()), platform::kOk);
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig)) << pty_.output();
  // Zero shows that the process ended by itself and was not killed by a signal.
  EXPECT_EQ(sig, 0);
  // POSIX keeps only the low eight bits of an exit status, where -2 is seen as 254, so the
  // expected value goes through the helper.
  EXPECT_EQ(code, qxtest::exit_code_of(-2));
  EXPECT_TRUE(pty_.modes() == before_) << "terminal modes not restored";
}

INSTANTIATE_TEST_SUITE_P(CtrlCAndCtrlBreak, ConsoleWindowEndedByKey,
                         ::testing::Values("\x03", "\x1c"));

TEST_F(ConsoleWindowOnTerminal, WithSwitchIOffCtrlCIsReadAsAKey) {
  // Lower-case switches need case_sensitivity off.
  qxtest::TempDir dir;
  // With folding on, "-i" would be taken as "-I" and clear a bit of the upper-case switch, leaving
  // the lower-case i on.
  qxtest::write_file(dir.file("cobopt.cfg"), "set case_sensitivity=FALSE\n");
  ASSERT_NO_FATAL_FAILURE(env("COBCONFIG", dir.file("cobopt.cfg")));
  ASSERT_NO_FATAL_FAILURE(env("COBSW", "-i"));
  ASSERT_NO_FATAL_FAILURE(start({"keys", "2"}));
  ASSERT_EQ(pty_.write("\x03"), platform::kOk);
  // The byte 03 comes back as a key report. The second key is sent only afterwards, which shows
  // that the program is still reading.
  ASSERT_TRUE(pty_.read_until("key 0303", kWaitMs)) << pty_.output();
  ASSERT_EQ(pty_.write("a"), platform::kOk);
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig)) << pty_.output();
  EXPECT_EQ(code, 0) << "Ctrl-C no longer ends the run";
  EXPECT_NE(pty_.output().find("key 1E61"), std::string::npos) << pty_.output();
  EXPECT_TRUE(pty_.modes() == before_);
}

TEST_F(ConsoleWindowOnTerminal, AnErrorReportWaitsForAKeyWithSwitchK4) {
  ASSERT_NO_FATAL_FAILURE(env("COBSW", "+K4"));
  ASSERT_NO_FATAL_FAILURE(start({"error"}));
  ASSERT_TRUE(pty_.read_until("Press any key to continue...", kWaitMs)) << pty_.output();
  EXPECT_NE(pty_.output().find("error code: 181"), std::string::npos) << pty_.output();
  int code = -1, sig = -1;
  // A passing run spends the whole 300 ms here, so the limit is kept short.
  EXPECT_FALSE(pty_.wait(300, &code, &sig)) << "the run ended without waiting for a key";
  // The up arrow, sent as an escape sequence, must be enough to end the wait.
  ASSERT_EQ(pty_.write("\x1b[A"), platform::kOk);  // a key with no character
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig)) << pty_.output();
  EXPECT_EQ(code, qxtest::exit_code_of(-1));
  EXPECT_TRUE(pty_.modes() == before_) << "terminal modes not restored after the error";
}

// In these sequences the parameter after the semicolon is the modifier: 2 for Shift, 3 for Alt, 5
// for Ctrl. F1 thus gives 3B00 alone, 5400 with Shift, 5E00 with Ctrl and 6800 with Alt. For plain
// characters the low byte is the character itself, as in 1E61 for "a".
TEST_F(ConsoleWindowOnTerminal, KeysBecomeKeyboardCodes) {
  struct {
    const char* bytes;
    const char* value;
  } keys[] = {
      {"\x1bOP", "3B00"},    {"\x1b[1;2P", "5400"},  {"\x1b[1;5P", "5E00"},  {"\x1b[1;3P", "6800"},
      {"\x1b[23~", "8500"},  {"\x1b[23;2~", "8700"}, {"\x1b[23;5~", "8900"}, {"\x1b[23;3~", "8B00"},
      {"\x1b[D", "4B00"},    {"\x1b[1;2D", "3400"},  {"\x1b[1;5D", "7300"},  {"\x1b[1;3D", "9B00"},
      {"\x1b[A", "4800"},    {"\x1b[H", "4700"},     {"\x1b[1;5H", "7700"},  {"\x1b[3~", "5300"},
      {"\x1b[3;5~", "9300"}, {"\r", "1C0D"},         {"\n", "0A0A"},         {"\t", "0F09"},
      {"\x1b[Z", "0F00"},    {"a", "1E61"},          {"A", "1E41"},          {"\x01", "0101"},
  };
  // Taken from the table, so a new row also raises the number of keys the probe waits for.
  int n = static_cast<int>(sizeof keys / sizeof keys[0]);
  ASSERT_NO_FATAL_FAILURE(start({"keys", std::to_string(n)}));
  std::string expected;
  for (auto& k : keys) {
    // The next key goes out only after this one is reported, so that neighbouring sequences cannot
    // run together.
    ASSERT_EQ(pty_.write(k.bytes), platform::kOk);
    std::string line = std::string("key ") + k.value;
    // Each report line ends where the console moves its cursor.
    EXPECT_TRUE(pty_.read_until(line + "\x1b[", kWaitMs))
        << "for " << k.bytes + 1 << ": " << pty_.output();
    expected += line;
  }
  int code = -1, sig = -1;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &sig));
  EXPECT_EQ(code, 0);
  // Every value in the order typed.
  std::string seen;
  const std::string& out = pty_.output();
  // Collects "key " and its four digits from the full output. Comparing the whole series also
  // catches repeated or extra reports, which waiting for single lines would miss.
  for (size_t at = out.find("key "); at != std::string::npos; at = out.find("key ", at + 1))
    seen += out.substr(at, 8);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(pty_.modes() == before_);
}

}  // namespace
