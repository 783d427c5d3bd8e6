// Line-sequential files of a program on the run-time: pipes to and from a
// started command, and a failing open without a status item.
#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::program_path;
using qxtest::run_program;

TEST(LineSequentialPipes, WritingToACommand) {
  qxtest::TempDir dir;
  std::string out = dir.file("from-pipe.txt");
  qxtest::RunResult r =
      run_program(program_path("ls_probe"), {"write", "PIPEOUT", "first-line", "second"},
                  {"dd_PIPEOUT=>" + program_path("pipe_peer") + " copy " + out});
  EXPECT_EQ(r.out, "open 00\nwrite 00\nwrite 00\nclose 00\n") << r.err;
  EXPECT_EQ(qxtest::read_file(out), "first-line\r\nsecond\r\n");
}

TEST(LineSequentialPipes, ReadingFromACommand) {
  qxtest::RunResult r =
      run_program(program_path("ls_probe"), {"read", "PIPEIN"},
                  {"dd_PIPEIN=<" + program_path("pipe_peer") + " emit alpha beta"});
  EXPECT_EQ(r.out, "open 00\n[alpha]\n[beta]\nread 10\nclose 00\n") << r.err;
}

TEST(LineSequentialErrors, FailingOpenWithoutStatusItemIsARunTimeError) {
  qxtest::TempDir dir;
  std::string missing = dir.file("absent.txt");
  qxtest::RunResult r = run_program(program_path("ls_probe"), {"nostatus", missing});
  EXPECT_EQ(r.exit_code, qxtest::exit_code_of(-1));
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("I/O error : file '" + missing + "'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("error code: 3/5"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(SupportEntries, CompressionRoutinesAreCalledByTheirNames) {
  qxtest::RunResult r = qxtest::run_program(qxtest::program_path("extfh_probe"), {"dcompress", "1"});
  EXPECT_EQ(r.out, "CBL_DATA_COMPRESS_001 called with 5 arguments\nresult 11\n") << r.err;
  r = qxtest::run_program(qxtest::program_path("extfh_probe"), {"dcompress", "200"});
  EXPECT_EQ(r.out, "USRDC200 called with 5 arguments\nresult 22\n") << r.err;
  r = qxtest::run_program(qxtest::program_path("extfh_probe"), {"dcompress", "7"});
  EXPECT_EQ(r.exit_code, qxtest::exit_code_of(-1)) << "a missing routine is a load error";
  EXPECT_NE(r.err.find("CBL_DATA_COMPRESS_007"), std::string::npos) << r.err;
}

}  // namespace
