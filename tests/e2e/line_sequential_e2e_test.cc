// Line-sequential files of a program on the run-time: pipes to and from a
// started command, the standard streams sent to files and the console, and
// a failing open without a status item.
#include <gtest/gtest.h>

#include "platform/pty.h"
#include "platform/shell_command.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::program_path;
using qxtest::run_program;

// Limit for one wait, not for a whole test: OneReadTakesOneTypedLine waits three times and can
// take up to three times this long before it fails.
constexpr int kWaitMs = 10000;

TEST(LineSequentialPipes, WritingToACommand) {
  qxtest::TempDir dir;
  std::string out = dir.file("from-pipe.txt");
  qxtest::RunResult r =
      run_program(program_path("ls_probe"), {"write", "PIPEOUT", "first-line", "second"},
                  {"dd_PIPEOUT=>" + program_path("pipe_peer") + " copy " + out});
  // The probe prints one status per operation, so this text checks the open, both writes and the
  // close at once.
  EXPECT_EQ(r.out, "open 00\nwrite 00\nwrite 00\nclose 00\n") << r.err;
  // The exact bytes show that every record ends with CR LF and that "second", though shorter than
  // "first-line", arrives without padding.
  EXPECT_EQ(qxtest::read_file(out), "first-line\r\nsecond\r\n");
}

TEST(LineSequentialPipes, ReadingFromACommand) {
  qxtest::RunResult r =
      run_program(program_path("ls_probe"), {"read", "PIPEIN"},
                  {"dd_PIPEIN=<" + program_path("pipe_peer") + " emit alpha beta"});
  // The command ends after two lines, and the third read turns that end into status 10. The
  // brackets would reveal trailing spaces left in a record.
  EXPECT_EQ(r.out, "open 00\n[alpha]\n[beta]\nread 10\nclose 00\n") << r.err;
}

TEST(LineSequentialPipes, InputOutputOnACommandPipesBothWays) {
  qxtest::RunResult r =
      run_program(program_path("ls_probe"), {"io", "PIPEIO", "alpha", "beta"},
                  {"dd_PIPEIO=|" + program_path("pipe_peer") + " upper"});
  // Each reply stands between two writes, so a line has to reach the command and come back before
  // the next one is sent. Replies held back until the input ends would break this order.
  EXPECT_EQ(r.out,
            "open 00\npipe slots both in the table\nwrite 00\n[ALPHA]\nwrite 00\n[BETA]\n"
            "close 00\n")
      << r.err;
}

// A standard stream sent to a disk file by the shell, with ">" and with
// ">>": every line, positioned ones too, lands in the order written after
// what the file held. Standard output shows plain lines as the console
// display does (a line feed only); standard error is a line file.
TEST(LineSequentialStandardStreams, RedirectedToAFile) {
  qxtest::TempDir dir;
  // The two streams differ just in how a plain line ends: "one" and "three" take LF on :CO: and CR
  // LF on :CE:, while the line ends around "two" are the same for both.
  const struct {
    const char* name;
    const char* redirect;
    const char* before;
    const char* expected;
  } cases[] = {
      {":CO:", ">", "", "one\n\ntwo\rthree\n"},
      {":CO:", ">>", "earlier\n", "earlier\none\n\ntwo\rthree\n"},
      {":CE:", "2>", "", "one\r\n\ntwo\rthree\r\n"},
      {":CE:", "2>>", "earlier\n", "earlier\none\r\n\ntwo\rthree\r\n"},
  };
  for (const auto& c : cases) {
    std::string out = dir.file("redirected.txt");
    // The cases share one file. Writing it anew removes the result of the case before, to which a
    // ">>" case would otherwise append.
    qxtest::write_file(out, c.before);
    std::string command = program_path("ls_probe") + " lines " + c.name + " " + c.redirect + " " + out;
    int status = -1;
    ASSERT_EQ(platform::run_shell_command(command, &status), platform::kOk);
    EXPECT_EQ(status, 0) << command;
    EXPECT_EQ(qxtest::read_file(out), c.expected) << command;
  }
}

TEST(LineSequentialStandardStreams, AFailingDisplayWriteIsReported) {
  qxtest::RunResult r = run_program(program_path("ls_probe"), {"failing-display", ":CO:"});
  // The second status byte is the binary value 7, not the digit, hence the escape. The report
  // comes on standard error because standard output is the stream that fails.
  EXPECT_EQ(r.err, "open 00\nwrite 9\x07\nclose 00\n") << "9/007: the disk is full";
  EXPECT_EQ(r.out, "");
}

TEST(LineSequentialStandardStreams, FirstReadOfStandardInputTakesTheCommandLine) {
  qxtest::RunResult r = run_program(program_path("ls_probe"), {"read", ":CI:"}, {}, "typed\r\n");
  // The first record holds the probe's own arguments, joined by a space; the text given as
  // standard input follows from the second read on.
  EXPECT_EQ(r.out, "open 00\n[read :CI:]\n[typed]\nread 10\nclose 00\n") << r.err;
}

class LineSequentialConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests below can use pty_ without
    // asking for support again.
    if (!platform::PtySession::supported()) GTEST_SKIP() << "no pseudo-terminals on this platform";
  }
  platform::PtySession pty_;
};

TEST_F(LineSequentialConsole, PositionedLinesAppearInTheOrderWritten) {
  std::vector<std::string> argv{program_path("ls_probe"), "lines", ":CO:", "before-close"};
  ASSERT_EQ(pty_.start(argv[0], argv, {80, 24}), platform::kOk);
  int code = -1, signal = 0;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &signal));
  const std::string& out = pty_.output();
  // Order is checked by offsets because a terminal stream may carry control sequences between the
  // texts. A missing "one" or "three" gives npos, the largest size_t, and fails where it stands on
  // the left of a comparison.
  size_t two = out.find("two"), mark = out.find("before-close");
  ASSERT_NE(two, std::string::npos) << out;
  EXPECT_LT(out.find("one"), two) << out;
  EXPECT_LT(two, out.find("three")) << out;
  EXPECT_LT(out.find("three"), mark) << out;
}

TEST_F(LineSequentialConsole, OneReadTakesOneTypedLine) {
  std::vector<std::string> argv{program_path("ls_probe"), "read", "CON"};
  ASSERT_EQ(pty_.start(argv[0], argv, {80, 24}), platform::kOk);
  // Typing starts once the probe has reported its open, so the line meets a file that is ready to
  // be read.
  ASSERT_TRUE(pty_.read_until("open 00", kWaitMs)) << pty_.output();
  std::string longer(50, 'x');
  // The line becomes 40 times x followed by ten digits. The read below returns just the 40, which
  // leaves the digits as the part to be dropped.
  longer.replace(40, 10, "0123456789");
  ASSERT_EQ(pty_.write(longer + "\n"), platform::kOk);
  // The terminal may echo what is typed, but without brackets, so a match on the bracketed text
  // comes from the probe.
  ASSERT_TRUE(pty_.read_until("[" + std::string(40, 'x') + "]", kWaitMs)) << pty_.output();
  // Byte 4 is Ctrl-D, which a terminal in line mode takes as end of file only at the start of a
  // line; it therefore follows the line feed.
  ASSERT_EQ(pty_.write("second\n\x04"), platform::kOk);
  int code = -1, signal = 0;
  ASSERT_TRUE(pty_.wait(kWaitMs, &code, &signal));
  const std::string& out = pty_.output();
  EXPECT_EQ(out.find("[0123456789]"), std::string::npos) << "the rest of the line is dropped\n"
                                                          << out;
  EXPECT_NE(out.find("[second]"), std::string::npos) << out;
  EXPECT_NE(out.find("read 10"), std::string::npos) << out;
}

TEST(LineSequentialErrors, FailingOpenWithoutStatusItemIsARunTimeError) {
  qxtest::TempDir dir;
  std::string missing = dir.file("absent.txt");
  qxtest::RunResult r = run_program(program_path("ls_probe"), {"nostatus", missing});
  EXPECT_EQ(r.exit_code, qxtest::exit_code_of(-1));
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("I/O error : file '" + missing + "'"), std::string::npos) << r.err;
  // 3/5 is file status 35, the COBOL status for opening a file that does not exist.
  EXPECT_NE(r.err.find("error code: 3/5"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(SupportEntries, CompressionRoutinesAreCalledByTheirNames) {
  // The number selects the routine's name: 1 is padded to three digits and gives
  // CBL_DATA_COMPRESS_001, while 200 gives USRDC200.
  qxtest::RunResult r = qxtest::run_program(qxtest::program_path("extfh_probe"), {"dcompress", "1"});
  EXPECT_EQ(r.out, "CBL_DATA_COMPRESS_001 called with 5 arguments\nresult 11\n") << r.err;
  r = qxtest::run_program(qxtest::program_path("extfh_probe"), {"dcompress", "200"});
  EXPECT_EQ(r.out, "USRDC200 called with 5 arguments\nresult 22\n") << r.err;
  r = qxtest::run_program(qxtest::program_path("extfh_probe"), {"dcompress", "7"});
  EXPECT_EQ(r.exit_code, qxtest::exit_code_of(-1)) << "a missing routine is a load error";
  EXPECT_NE(r.err.find("CBL_DATA_COMPRESS_007"), std::string::npos) << r.err;
}

}  // namespace
