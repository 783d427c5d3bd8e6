/*
 * Runs shared_probe once to a normal return and once with the stop argument, comparing its output
 * and exit code exactly.
 */
#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace {

TEST(SharedRuntime, ProgramAndLibraryRecordsBothRun) {
  qxtest::RunResult r = qxtest::run_program(qxtest::program_path("shared_probe"), {});
  // 0x3C AND 0xF0 is 0x30, which prints as 48.
  EXPECT_EQ(r.out, "program initialiser\nCBL_AND 48\nprogram terminator\n") << r.err;
  EXPECT_EQ(r.exit_code, 3);
}

TEST(SharedRuntime, StopRunUnwindsTheProgramFromInsideTheLibrary) {
  qxtest::RunResult r = qxtest::run_program(qxtest::program_path("shared_probe"), {"stop"});
  EXPECT_EQ(r.out, "program initialiser\nCBL_AND 48\nframe unwound\nprogram terminator\n") << r.err;
  EXPECT_EQ(r.exit_code, 5);
}

}  // namespace
