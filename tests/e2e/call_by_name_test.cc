// Call by name, CANCEL, CHAIN, the nested run unit, CALL X"91", subsystems
// and external data, each case in a fresh run of call_probe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::exit_code_of;
using qxtest::program_dir;
using qxtest::program_path;
using qxtest::run_program;

// Starts call_probe in a fresh process for each scenario, named by the first argument, and checks
// its output, error text and exit code. Fresh runs matter because loaded programs, exit procedures
// and external items last for a whole run unit. The order of the output lines is the evidence for
// the order of unwinding, cancelling and releasing, so whole texts are compared where that order
// counts. kEnd shows that the outer run got as far as cancelling its main program.
qxtest::RunResult probe(const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}) {
  qxtest::RunResult r = run_program(program_path("call_probe"), args, env);
  // This is EXPECT and not ASSERT because googletest's ASSERT macros return without a value and so
  // cannot stand in a function that returns one.
  EXPECT_TRUE(r.started);
  return r;
}

// Every run ends by cancelling the programs still loaded.
const std::string kEnd = "main cancel entry ran\n";

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CallByNameRun, LoadingResolverFindsTheLibraryEntry) {
  // The probe prints the called program's value or, if the call failed, the call status negated:
  // status 2 shows as -2 and 128 as -128.
  qxtest::RunResult upper = probe({"call", "PRINTLIB"});
  EXPECT_EQ(upper.out, "value 11 field UPPER\n" + kEnd);
  // This PRINTLIB exports only printlib: the lower-case attempt finds it.
  qxtest::RunResult lower = probe({"call", program_dir() + "/lower/PRINTLIB"});
  EXPECT_EQ(lower.out, "value 12 field lower\n" + kEnd);
  qxtest::RunResult printer = probe({"call", "pc_win_open"});
  EXPECT_EQ(printer.out, "value 77 field -----\n" + kEnd) << "PC_WIN_ names load qxprnt32";
  qxtest::RunResult missing = probe({"call", "NOSUCHPROGRAM"});
  EXPECT_EQ(missing.out, "value -2 field -----\n" + kEnd) << "ON EXCEPTION: call status 2";
}

TEST(CallByNameRun, ProgramNotFoundWithoutAnExceptionPhraseIsALoadError) {
  qxtest::RunResult r = probe({"call_plain", "NOSUCHPROGRAM"});
  // The main program is still cancelled after the load error, so the run ends in its usual order.
  EXPECT_EQ(r.out, kEnd);
  EXPECT_TRUE(has(r.err, "Load error") && has(r.err, "error code: 173") &&
              has(r.err, "(NOSUCHPROGRAM)"))
      << r.err;
  // A POSIX parent sees only the low eight bits of an exit value, so -1 arrives there as 255;
  // hence exit_code_of instead of a plain -1.
  EXPECT_EQ(r.exit_code, exit_code_of(-1));
}

TEST(CallByNameRun, MappedNamesGoThroughTheFileNameMapper) {
  qxtest::RunResult r = probe({"call", "$LOWERDIR/PRINTLIB"}, {"LOWERDIR=" + program_dir() + "/lower"});
  EXPECT_EQ(r.out, "value 12 field lower\n" + kEnd);
  // A variable that is not set is told apart from a program that is not found: status 128 here,
  // status 2 for the missing program above.
  qxtest::RunResult unset = probe({"call", "$QX_NOT_SET_ANYWHERE/PRINTLIB"});
  EXPECT_EQ(unset.out, "value -128 field -----\n" + kEnd) << "198: call status 128";
}

TEST(CallByNameRun, CliFunctionsNotImplementedAndObsolete) {
  // An unimplemented function complains on the error output and gives 1; an obsolete one warns on
  // standard output and still gives 0. Neither ends the run.
  qxtest::RunResult r = probe({"notimpl"});
  EXPECT_EQ(r.err, "cli: function 20 not implemented\n");
  EXPECT_EQ(r.out, "result 1\n" + kEnd);
  qxtest::RunResult o = probe({"obsolete"});
  EXPECT_EQ(o.out,
            "WARNING: calling obsolete cli function 36. ensure progids are 4 byte not 2\n"
            "id 1 result 0\n" + kEnd);
}

TEST(CallByNameRun, CancelReleasesMemoryAndRemovesTheProgramsProcedures) {
  // Without the CANCEL the program's error and exit procedures run and its
  // memory is released only at the end of the run.
  qxtest::RunResult kept = probe({"nocancel", "error"});
  EXPECT_EQ(kept.out,
            "SUB error procedure ran\nSUB exit procedure ran\n" + kEnd +
                "SUB cancel entry ran\nrelease routine ran\n");
  qxtest::RunResult r = probe({"cancel", "error"});
  // Error 200 follows the CANCEL, yet no SUB procedure runs, since they were removed with the
  // program. The cancel entry comes before the release routine, while the program's memory is
  // still there.
  EXPECT_EQ(r.out, "SUB cancel entry ran\nrelease routine ran\ncancel gives 0\n" + kEnd);
  EXPECT_TRUE(has(r.err, "error code: 200")) << r.err;
  EXPECT_EQ(r.exit_code, exit_code_of(-1));
}

TEST(CallByNameRun, CancelOfAnActiveProgramIsError177) {
  qxtest::RunResult r = probe({"cancel_active"});
  // This line shows that SUB was still running when it asked for its own cancel.
  EXPECT_TRUE(has(r.out, "cancelling myself\n"));
  EXPECT_TRUE(has(r.err, "Load error") && has(r.err, "error code: 177") && has(r.err, "(SUB)"))
      << r.err;
  EXPECT_EQ(r.exit_code, exit_code_of(-1));
}

TEST(CallByNameRun, ChainUnwindsCancelsAndRunsTheTargetWithCopiedParameters) {
  qxtest::RunResult r = probe({"chain"});
  // The caller's frame is gone and its program cancelled before the target starts, so the
  // parameters could not be read in place; they arrive because they were copied first.
  EXPECT_EQ(r.out, "main frame unwound\n" + kEnd + "chained with ABCDEFGH and 77\n");
  EXPECT_EQ(r.exit_code, 9) << "the target's value is the exit code";
}

TEST(CallByNameRun, AChainedProgramChainsOnWithTheItemsItReceived) {
  // The items passed on are themselves copies made for the first chain, and must stay valid until
  // the second chain has copied them again.
  qxtest::RunResult r = probe({"chain_twice"});
  EXPECT_EQ(r.out, kEnd + "chained with ABCDEFGH and 77\n") << r.err;
  EXPECT_EQ(r.exit_code, 9) << r.err;
}

TEST(CallByNameRun, UndescribedChainParametersAreCopiedForTheTargetsLinkage) {
  // The first item is copied for the 8 bytes the target's linkage gives it;
  // the second, by value in the target, and the third, beyond its linkage,
  // cannot be copied and arrive omitted.
  qxtest::RunResult r = probe({"chain_undescribed"});
  // The 0 stands where the other chain tests have 77, because the second item arrives omitted.
  EXPECT_EQ(r.out, kEnd + "chained with ABCDEFGH and 0\n") << r.err;
  EXPECT_EQ(r.exit_code, 9) << r.err;
}

TEST(CallByNameRun, ChainOutsideTheRunUnitIsError179) {
  qxtest::RunResult r = probe({"chain_in_exit"});
  EXPECT_TRUE(has(r.out, "exit procedure chains\n"));
  // The target must not have started at all.
  EXPECT_FALSE(has(r.out, "chained with"));
  EXPECT_TRUE(has(r.err, "error code: 179") && has(r.err, "(CHAINED)")) << r.err;
}

TEST(CallByNameRun, StopRunInANestedRunUnitReturnsToTheService) {
  qxtest::RunResult r = probe({"nested"});
  // The nested unit's exit procedure runs before control returns, and kEnd appears once, at the
  // end of the outer run. A program that cannot be found gives result 1 and the outer run carries
  // on.
  EXPECT_EQ(r.out,
            "nested program runs\nnested exit procedure ran\n"
            "back from the nested run with result 0\nmissing program gives 1\n" + kEnd);
  EXPECT_EQ(r.exit_code, 3) << "the outer run goes on to its own end";
}

TEST(CallByNameRun, AnErrorThatEndsANestedRunLeavesReportingReady) {
  qxtest::RunResult r = probe({"nested_error"});
  EXPECT_TRUE(has(r.out, "back from the nested run\n")) << r.out;
  EXPECT_TRUE(has(r.err, "error code: 200")) << r.err;
  // Error 200 ends the nested run from within error handling, so the mark that an error is being
  // processed has to be cleared. If it stayed set, the outer error 201 would look like an error
  // within an error and come out as a Fatal Error.
  EXPECT_TRUE(has(r.err, "error code: 201")) << "the outer error is reported in full: " << r.err;
  EXPECT_FALSE(has(r.err, "Fatal Error")) << r.err;
  EXPECT_EQ(r.exit_code, qxtest::exit_code_of(-1));
}

TEST(CallByNameRun, AFatalErrorThatEndsANestedRunLeavesReportingReady) {
  qxtest::RunResult r = probe({"nested_fatal"});
  EXPECT_TRUE(has(r.out, "back from the nested run\n")) << r.out;
  // Here a second error strikes while the first is being processed, and reporting has to recover
  // from that as well.
  EXPECT_TRUE(has(r.err, "Fatal Error while attempting to process error 200")) << r.err;
  EXPECT_TRUE(has(r.err, "error code: 201")) << "the outer error is reported in full: " << r.err;
  EXPECT_TRUE(has(r.out, "nested exit procedure ran\n" + kEnd)) << "and the run ends as usual: " << r.out;
  EXPECT_EQ(r.exit_code, qxtest::exit_code_of(-1));
}

TEST(CallByNameRun, SubsystemIdentifiersDeclareAndCancel) {
  qxtest::RunResult r = probe({"subsystem"});
  // Each pair is a status and an identifier. SUBA gets 1 and SUBB 2; declaring again gives status
  // 4 and a missing program status 2, both with identifier 0. Cancelling 0 fails with 1. After
  // cancel 1 SUBA comes back as 3, so the freed identifier is not reused.
  EXPECT_EQ(r.out,
            "declare 0/1 0/2 again 4/0\n"
            "missing 2/0\n"
            "cancel 0 gives 1\n"
            "SUBA cancel entry ran\n"
            "cancel 1 gives 0\n"
            "SUBA declared anew as 3\n" + kEnd + "SUBB cancel entry ran\nSUBA cancel entry ran\n");
  qxtest::RunResult bad = probe({"subsystem", "bad"});
  EXPECT_TRUE(has(bad.err, "error code: 164")) << bad.err;
  EXPECT_EQ(bad.exit_code, exit_code_of(-1));
}

TEST(CallByNameRun, ExternalItemSpellingsShareOneAddress) {
  EXPECT_EQ(probe({"extdata"}).out, "same address\n" + kEnd);
  qxtest::RunResult flags = probe({"extdata_flags"});
  EXPECT_TRUE(has(flags.err, "error code: 200")) << flags.err;
  qxtest::RunResult zero = probe({"extdata_zero"});
  EXPECT_TRUE(has(zero.err, "error code: 105")) << zero.err;
}

TEST(CallByNameRun, DynamicMemoryLimitFromTheConfiguration) {
  qxtest::TempDir dir;
  std::string config = dir.file("limit.cfg");
  qxtest::write_file(config, "set dynamic_memory_limit=20000\n");
  qxtest::RunResult r = probe({"alloc_limit"}, {"COBCONFIG=" + config});
  // The third request fails with 157 and one made after a free succeeds, so the limit applies to
  // the memory held at the moment, not to the total ever handed out.
  EXPECT_EQ(r.out, "alloc 0\nalloc 0\nalloc 157\nafter a free 0\n" + kEnd);
}

TEST(CallByNameRun, SharedMemoryAllocationInTheRunUnitsArea) {
  qxtest::RunResult r = probe({"alloc_shared"});
  // The refusal with 181 leaves the area usable: the next request and its free both give 0.
  EXPECT_EQ(r.out, "shared with flag 4 181\nshared 0\nfreed 0\n" + kEnd) << r.err;
}

}  // namespace
