// COBEXTFHBUF, read at start-up, sizes the buffer of the built-in
// record-sequential handler; one smaller than the record refuses OPEN.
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

}  // namespace
