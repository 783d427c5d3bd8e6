// The built-in record-sequential and relative handlers in whole programs:
// COBEXTFHBUF, read at start-up, sizes the record-sequential buffer (one
// smaller than the record refuses OPEN); the run's end writes what is
// buffered; OPEN EXTEND of a relative file with random or dynamic access
// ends the run with error 100.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::program_path;
using qxtest::run_program;

TEST(BuiltinBuffer, ABufferSmallerThanTheRecordRefusesOpen) {
  qxtest::TempDir dir;
  std::string data = dir.file("s.dat");
  struct Case {
    const char* buffer;
    const char* out;
  } cases[] = {
      {"COBEXTFHBUF=9", "open,o=9/126\nwrite,A=48\nwrite,B=48\nclose=42\n"},
      {"COBEXTFHBUF=10", "open,o=00\nwrite,A=00\nwrite,B=00\nclose=00\n"},
      {"COBEXTFHBUF=0", "open,o=00\nwrite,A=00\nwrite,B=00\nclose=00\n"},
  };
  for (const Case& c : cases) {
    qxtest::RunResult r = run_program(program_path("record_file_probe"),
                                      {"seq", "10", data, "open,o", "write,A", "write,B", "close"},
                                      {c.buffer});
    EXPECT_EQ(r.out, c.out) << c.buffer;
  }
  EXPECT_EQ(qxtest::read_file(data), "A         B         ");
}

// The run's end closes what the program left open: buffered records reach
// the file.
TEST(BuiltinBuffer, TheRunsEndWritesTheBufferOfAnOpenFile) {
  qxtest::TempDir dir;
  std::string data = dir.file("s.dat");
  qxtest::RunResult r = run_program(program_path("record_file_probe"),
                                    {"seq", "10", data, "open,o", "write,A", "write,B"});
  EXPECT_EQ(r.out, "open,o=00\nwrite,A=00\nwrite,B=00\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(qxtest::read_file(data), "A         B         ");
}

TEST(BuiltinFiles, ExtendWithDynamicAccessEndsTheRunWithError100) {
  qxtest::TempDir dir;
  std::string data = dir.file("r.dat");
  qxtest::RunResult made = run_program(program_path("record_file_probe"),
                                       {"rel", "10", data, "open,o", "key,1", "write,A", "close"});
  ASSERT_EQ(made.exit_code, 0) << made.out;
  qxtest::RunResult r =
      run_program(program_path("record_file_probe"), {"rel", "10", data, "open,x", "close"});
  EXPECT_EQ(r.exit_code, qxtest::exit_code_of(-1));
  EXPECT_EQ(r.out.find("open,x="), std::string::npos) << "the OPEN never returned: " << r.out;
  EXPECT_NE((r.out + r.err).find("100"), std::string::npos) << r.out << r.err;
}

}  // namespace
