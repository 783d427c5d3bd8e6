// Start-up and shutdown of a program on the run-time, seen from outside.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::exit_code_of;
using qxtest::program_path;
using qxtest::run_program;

// The first argument picks the scenario in spine_probe. A failed start is a non-fatal expectation,
// so the caller still gets a result and its own checks run as well.
qxtest::RunResult probe(const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}) {
  qxtest::RunResult r = run_program(program_path("spine_probe"), args, env);
  EXPECT_TRUE(r.started);
  return r;
}

TEST(Spine, InitialisersAscendAndTerminatorsDescendKeepingSectionOrderAmongEquals) {
  // QX_PROBE_TRACE=1 is what makes the init and term lines appear; the STOP RUN test below leaves
  // it out and sees just the unwound frame.
  qxtest::RunResult r = probe({"return", "0"}, {"QX_PROBE_TRACE=1"});
  // A comes before B in both directions, so the terminator order is not the initialiser order
  // reversed: 301 precedes 300, but equal priorities keep their section order.
  EXPECT_EQ(r.out,
            "init C 299\ninit A 300\ninit B 300\n"
            "term C 301\nterm A 300\nterm B 300\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(Spine, ExitCodeIsTheMainProgramsReturnCode) {
  EXPECT_EQ(probe({"return", "42"}).exit_code, 42);
  EXPECT_EQ(probe({"return", "0"}).exit_code, 0);
}

TEST(Spine, StopRunUnwindsTheProgramsFramesAndEndsWithItsStatus) {
  qxtest::RunResult r = probe({"stoprun", "7"});
  EXPECT_EQ(r.out, "frame unwound\n");
  EXPECT_EQ(r.exit_code, 7);
}

TEST(Spine, ExitProceduresRunInPriorityOrderOfBothInstallForms) {
  // CBL_EXIT_PROC orders by the priority itself, the posted form by 255
  // minus it: 10 before 64 for the first, 64 before 10 for the second.
  qxtest::RunResult r = probe({"exitprocs"});
  // Put on one scale, the four keys are 10, 64, 255 - 64 = 191 and 255 - 10 = 245, which is the
  // order printed.
  EXPECT_EQ(r.out, "exit CBL 10\nexit CBL 64\nexit posted 64\nexit posted 10\n");
}

TEST(Spine, ExitProcedureInstallFlags) {
  qxtest::RunResult r = probe({"exitflags"});
  // A second removal answers 1 where the first answered 0. The node posted twice runs once, so its
  // exit line must appear a single time.
  EXPECT_EQ(r.out,
            "install default 0\n"
            "priority 64\n"
            "move 0\n"
            "priority 200\n"
            "priority of absent -1\n"
            "remove 0\n"
            "remove again 1\n"
            "bad flag -1\n"
            "posted twice same node yes\n"
            "exit posted 64\n");
}

TEST(Spine, StopRunInAnExitProcedureDoesNotStopTheOthers) {
  qxtest::RunResult r = probe({"exitstop"});
  EXPECT_EQ(r.out, "exit stops the run\nexit after the stop\n");
  EXPECT_EQ(r.exit_code, 3);  // the status of the run-time exit that began the shutdown
}

TEST(Spine, ExitProcedureInstalledByAnExitProcedureRuns) {
  // The second procedure is added while shutdown is already running the first, so shutdown has to
  // notice entries that were not there when it began.
  qxtest::RunResult r = probe({"exitinstall"});
  EXPECT_EQ(r.out, "exit installer\nexit installed by an exit procedure\n");
}

TEST(Spine, ErrorInAnInitialiserBeforeErrorReportingIsFatalAtOnce) {
  // Tracing is on so that an initialiser or terminator that did run would show; without it the
  // empty output below would prove nothing.
  qxtest::RunResult r = probe({"return", "0"}, {"QX_PROBE_INIT_ERROR=1", "QX_PROBE_TRACE=1"});
  EXPECT_EQ(r.err, "rts32: Error 200 encountered during initialization\n");
  EXPECT_EQ(r.out, "") << "neither later initialisers nor terminators may run";
  // A POSIX parent sees just the low eight bits of an exit status, so negative codes are compared
  // through exit_code_of.
  EXPECT_EQ(r.exit_code, exit_code_of(-1));
}

TEST(Spine, TerminatingSignalsEndTheRunWithMinusTwoAfterShutdown) {
  for (const char* signo : {"2", "15", "16", "17", "21", "22"}) {
    // With tracing on, the three terminator lines, searched for as one block, prove that shutdown
    // ran in order before the process ended.
    qxtest::RunResult r = probe({"signal", signo}, {"QX_PROBE_TRACE=1"});
    EXPECT_EQ(r.exit_code, exit_code_of(-2)) << "signal " << signo;
    EXPECT_NE(r.out.find("term C 301\nterm A 300\nterm B 300\n"), std::string::npos)
        << "signal " << signo << " must finalise: " << r.out;
    EXPECT_EQ(r.out.find("did not end"), std::string::npos) << "signal " << signo;
  }
}

TEST(Spine, ATerminatingSignalDuringShutdownLetsShutdownFinish) {
  qxtest::RunResult r = probe({"signal_in_exit"}, {"QX_PROBE_TRACE=1"});
  // The signal arrives once the exit procedures are running: the next one still runs, then the
  // terminators. The code stays 7 instead of the -2 a signal gives during the run.
  EXPECT_EQ(r.out,
            "init C 299\ninit A 300\ninit B 300\nexit raises signal 15\nexit after the signal\n"
            "term C 301\nterm A 300\nterm B 300\n");
  EXPECT_EQ(r.exit_code, 7) << "the run's own code";
}

TEST(Spine, AFaultInAnExitProcedureIsReportedAndShutdownGoesOnOnce) {
  qxtest::RunResult r = probe({"fault_in_exit"}, {"QX_PROBE_TRACE=1"});
  EXPECT_NE(r.err.find("error code: 114"), std::string::npos) << r.err;
  // Exact comparison makes a restarted shutdown fail, since a line would then appear twice. The
  // fault is reported on the error stream, yet the code stays 6 rather than -1.
  EXPECT_EQ(r.out,
            "init C 299\ninit A 300\ninit B 300\nexit procedure faults\nexit after the fault\n"
            "term C 301\nterm A 300\nterm B 300\n");
  EXPECT_EQ(r.exit_code, 6) << "the run's own code";
}

#ifndef _WIN32
// A standard stream the program was started without is the null device, so
// that no object of the run-time takes its number: output to it vanishes
// and standard input is empty.
TEST(Spine, ClosedStandardStreamsAreTheNullDevice) {
  qxtest::TempDir dir;
  // The closed descriptors are listed in ascending order, because the check on standard input
  // below looks at the first element alone.
  struct Case {
    const char* redirection;
    std::vector<int> closed;
  };
  const Case cases[] = {{"<&-", {0}}, {">&-", {1}}, {"2>&-", {2}}, {"<&- >&- 2>&-", {0, 1, 2}}};
  for (const Case& c : cases) {
    // The probe reports through a file because its standard streams are the very thing being
    // closed.
    std::string report = dir.file("report");
    // With exec the probe replaces the shell, inheriting the closed descriptors and giving its own
    // exit code.
    std::string command = "exec '" + qxtest::program_path("spine_probe") + "' std_streams '" +
                          report + "' " + c.redirection;
    qxtest::RunResult r = qxtest::run_program("/bin/sh", {"-c", command}, {}, "");
    EXPECT_EQ(r.exit_code, 0) << c.redirection << r.err;
    // "TYPE0 TYPE1 TYPE2 read N"
    std::vector<std::string> words;
    std::istringstream in(qxtest::read_file(report));
    for (std::string w; in >> w;) words.push_back(w);
    // This must be fatal: the words are indexed by descriptor number below, and words[4] is the
    // byte count read from standard input.
    ASSERT_EQ(words.size(), 5u) << c.redirection;
    for (int fd : c.closed) EXPECT_EQ(words[fd], "char") << c.redirection << " stream " << fd;
    if (c.closed[0] == 0) {
      EXPECT_EQ(words[4], "0") << c.redirection << ": standard input is empty";
    }
  }
}
#endif

TEST(Spine, InvalidMemoryAccessIsRunTimeError114) {
  // Unlike the terminating signals above, signal 11 is reported as a run-time error and ends the
  // run with -1, not -2.
  qxtest::RunResult r = probe({"signal", "11"});
  EXPECT_EQ(r.exit_code, exit_code_of(-1));
  EXPECT_NE(r.err.find("error code: 114"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(Signal 11)"), std::string::npos) << r.err;
}

}  // namespace
