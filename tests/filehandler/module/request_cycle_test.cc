// The per-call cycle of the module: handles, open and close, statuses and
// the requests that act on every file.
#include <gtest/gtest.h>

#include "filehandler/frontend/extfh.h"
#include "runtime/activation.h"
#include "runtime/call_by_name.h"
#include "runtime/call_sequence.h"
#include "tests/filehandler/module/module_fixture.h"
#include "tests/support/run_program.h"

namespace {

using qx::fh::kOpClose;
using qx::fh::kOpOpenInput;
using qx::fh::kOpOpenIo;
using qx::fh::kOpOpenOutput;
using qx::fh::kOpReadNext;
using qxtest::ModuleFile;
using qxtest::ModuleTest;
using qxtest::read_file;
using qxtest::write_file;

// Both routes take the same two arguments, a two-byte operation code and the FCD, and both leave
// the file status in the FCD. The first half writes v.dat through EXTFH; the second reads it back
// through the call by name, so the two halves must run in this order.
TEST_F(ModuleTest, ReachedByNameAndThroughExtfh) {
  // EXTFH sends variable records to the module by the name "qXFH".
  ModuleFile f(path("v.dat"), 20, 1, 1);
  // Operation codes are stored high byte first: FA 01 opens for output, FA F3 writes and FA 80
  // closes. The op() helper takes the same codes as one number, such as 0xFA84.
  uint8_t open[2] = {0xFA, 0x01}, write[2] = {0xFA, 0xF3}, close[2] = {0xFA, 0x80};
  EXTFH(open, &f.fcd());
  ASSERT_EQ(qxtest::status_text(f.fcd()), "00");
  std::memcpy(f.record_area(), "hello", 5);
  // The length has to be in the FCD before the write, because EXTFH gets only the code and the
  // FCD. Five is below the maximum of 20, so this is a short variable record.
  qx::store_be16(f.fcd().record_length, 5);
  EXTFH(write, &f.fcd());
  EXPECT_EQ(qxtest::status_text(f.fcd()), "00");
  EXTFH(close, &f.fcd());
  EXPECT_EQ(qxtest::status_text(f.fcd()), "00");
  // The file holds 128 bytes once, plus 8 for the single five-byte record. The run of 1000 records
  // in XfhCloseRunsWhenTheRunEnds is checked with the same sum.
  EXPECT_EQ(read_file(path("v.dat")).size(), 128u + 8u);
  // And the name QXFH is the same entry.
  ModuleFile g(path("v.dat"), 20, 1, 1);
  uint8_t in[2] = {0xFA, 0x00};
  void* params[2] = {in, &g.fcd()};
  int error = 0;
  qx::rt::call_program_if_found("QXFH", 2, params, &error);
  // The error number tells only whether the call by name worked; the result of the OPEN itself is
  // the status in the FCD, checked next.
  ASSERT_EQ(error, 0);
  EXPECT_EQ(qxtest::status_text(g.fcd()), "00");
  EXPECT_EQ(g.op(kOpReadNext), "00");
  // The record comes back as five bytes and not padded to 20, so its length was kept in the file.
  EXPECT_EQ(g.record(), "hello");
  EXPECT_EQ(g.op(kOpClose), "00");
}

TEST_F(ModuleTest, SecondOpenGives41AndCloseOfAClosedFcd42) {
  ModuleFile f(path("a.dat"), 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  EXPECT_EQ(f.op(kOpOpenOutput), "41");
  // The refused second OPEN must leave the first one in force, which a successful write of a full
  // ten-byte record shows.
  EXPECT_EQ(f.write("still open"), "00");
  EXPECT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(f.op(kOpClose), "42");
  EXPECT_EQ(f.fcd().open_mode, qx::fh::kClosed);
}

TEST_F(ModuleTest, AStaleFcdBehavesAsClosedAfterItsSlotIsReused) {
  write_file(path("other.dat"), "0123456789");
  ModuleFile f(path("a.dat"), 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  // The copy is taken while the file is open, so it keeps the open mode, slot and check value that
  // the CLOSE makes out of date.
  qx::fh::Fcd stale = f.fcd();
  ASSERT_EQ(f.op(kOpClose), "00");
  ModuleFile other(path("other.dat"), 10);
  ASSERT_EQ(other.op(kOpOpenInput), "00");
  // The test means something only if both files had the same slot, so this is asserted first. The
  // check value in the next expectation is then what tells the two opens apart.
  ASSERT_EQ(qx::load_be16(other.fcd().handle_slot), qx::load_be16(stale.handle_slot))
      << "the slot is handed out again";
  EXPECT_NE(qx::load_be16(other.fcd().handle_check), qx::load_be16(stale.handle_check));
  // Putting the copy back gives an FCD that still looks open and names a slot now owned by the
  // other file. Write, read and close must each answer as for a closed file: 48, 47 and 42.
  f.fcd() = stale;
  EXPECT_EQ(f.write("xxxxxxxxxx"), "48") << "a write to a closed file";
  EXPECT_EQ(f.op(kOpReadNext), "47");
  EXPECT_EQ(f.op(kOpClose), "42");
  // If the stale CLOSE had gone by the slot number alone, it would have closed this file. The read
  // also returns the first record, so the stale read did not move the position.
  EXPECT_EQ(other.op(kOpReadNext), "00");
  EXPECT_EQ(other.record(), "0123456789");
  EXPECT_EQ(other.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("other.dat")), "0123456789") << "the other file is untouched";
}

TEST_F(ModuleTest, MaximumRecordLengthLimit) {
  // One byte above the limit: 63489 is refused with 9/126 and 63488 is accepted below.
  ModuleFile too_long(path("big.dat"), 63489, 1, 1);
  EXPECT_EQ(too_long.op(kOpOpenOutput), "9/126");
  EXPECT_EQ(too_long.fcd().open_mode, qx::fh::kClosed);
  ModuleFile fits(path("big.dat"), 63488, 1, 1);
  EXPECT_EQ(fits.op(kOpOpenOutput), "00");
  EXPECT_EQ(fits.op(kOpClose), "00");
}

// One table for the ANSI'74 conversions the module applies.
TEST_F(ModuleTest, StatusTypeChoosesBetween35And9013) {
  // Each row holds a status type and the statuses expected for an OPEN INPUT of a missing file, a
  // second OPEN and a CLOSE of a closed file. With type 0 the same events come back as extended
  // 9/nnn statuses.
  const struct {
    uint8_t status_type;
    const char* missing_input;
    const char* second_open;
    const char* closed_close;
  } cases[] = {
      {qx::fh::kStatusAnsi85, "35", "41", "42"},
      {0, "9/013", "9/141", "9/142"},
  };
  for (const auto& c : cases) {
    ModuleFile f(path("missing.dat"), 10);
    f.fcd().status_type = c.status_type;
    // A failed OPEN INPUT does not create the file, so missing.dat is still missing for the second
    // row.
    EXPECT_EQ(f.op(kOpOpenInput), c.missing_input);
    EXPECT_EQ(f.op(kOpClose), c.closed_close);
    ModuleFile g(path("present.dat"), 10);
    g.fcd().status_type = c.status_type;
    ASSERT_EQ(g.op(kOpOpenOutput), "00");
    EXPECT_EQ(g.op(kOpOpenOutput), c.second_open);
    EXPECT_EQ(g.op(kOpClose), "00");
  }
}

TEST_F(ModuleTest, NoRewindAndReelUnitOnAPlainFile) {
  ModuleFile f(path("t.dat"), 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  EXPECT_EQ(f.op(0xFA84), "07") << "CLOSE REEL keeps the file open";
  EXPECT_EQ(f.write("after reel"), "00");
  // Code 0xFA82 gives the same 07 as 0xFA84 but does close the file. Status 07 is a success, so a
  // caller has to look at the open mode to tell the two apart.
  EXPECT_EQ(f.op(0xFA82), "07");
  EXPECT_EQ(f.fcd().open_mode, qx::fh::kClosed);
  EXPECT_EQ(read_file(path("t.dat")), "after reel");
}

TEST_F(ModuleTest, AfterXfhCloseEveryCallButCloseAllGives9027) {
  ModuleFile f(path("x.dat"), 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write("kept"), "00");
  // The file is still open here, and its record must reach the disk through this call alone. The
  // module then refuses further opens, as the new FCD below shows.
  XFH_CLOSE(0, nullptr);
  EXPECT_EQ(read_file(path("x.dat")), "kept      ") << "XFH_CLOSE wrote and closed it";
  ModuleFile g(path("y.dat"), 10);
  EXPECT_EQ(g.op(kOpOpenOutput), "9/027");
  EXPECT_EQ(g.fcd().open_mode, qx::fh::kClosed);
  EXPECT_EQ(g.op(qx::fh::kOpCloseAll), "00");
}

TEST_F(ModuleTest, CodesWithoutAnOperationGive9161) {
  ModuleFile f(path("c.dat"), 10);
  // The file is opened first because a request on a closed FCD can be answered with 42 before its
  // code matters, as the last line of the test shows.
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  for (uint16_t code : {0xFAF0, 0xFA07, 0xFA77, 0x0100, 0x0101, 0x000B, 0x0202, 0x0400, 0x0007,
                        0x0003}) {
    EXPECT_EQ(f.op(code), "9/161") << std::hex << code;
    // An unknown code must not disturb the open file, so the same FCD serves the whole list and
    // still closes normally.
    EXPECT_NE(f.fcd().open_mode, qx::fh::kClosed);
  }
  EXPECT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(f.op(0x0000), "42") << "file requests need an open file";
}

TEST_F(ModuleTest, CloseAllClosesTheFilesOfOneLockOwner) {
  ModuleFile a(path("a.dat"), 10), b(path("b.dat"), 10), c(path("c.dat"), 10);
  // The owner is stored before the OPEN. Files a and c share owner 7, and b belongs to 8.
  qx::store_be32(a.fcd().lock_owner, 7);
  qx::store_be32(b.fcd().lock_owner, 8);
  qx::store_be32(c.fcd().lock_owner, 7);
  for (ModuleFile* f : {&a, &b, &c}) {
    ASSERT_EQ(f->op(kOpOpenOutput), "00");
    ASSERT_EQ(f->write("x"), "00");
  }
  // This FCD is never opened; close-all takes only the lock owner from it.
  ModuleFile request(path("none"), 10);
  qx::store_be32(request.fcd().lock_owner, 7);
  EXPECT_EQ(request.op(qx::fh::kOpCloseAll), "00");
  // The FCDs of a and c were not passed to close-all, yet a CLOSE through them now finds the file
  // closed.
  EXPECT_EQ(a.op(kOpClose), "42");
  EXPECT_EQ(c.op(kOpClose), "42");
  EXPECT_EQ(read_file(path("a.dat")), "x         ");
  EXPECT_EQ(b.write("y"), "00") << "owner 8 keeps its file";
  // Owner 0 is not limited to files of owner 0: it closes b, which belongs to 8.
  qx::store_be32(request.fcd().lock_owner, 0);
  EXPECT_EQ(request.op(qx::fh::kOpCloseAll), "00");
  EXPECT_EQ(b.op(kOpClose), "42");
  EXPECT_EQ(read_file(path("b.dat")), "x         y         ");
}

TEST_F(ModuleTest, CloseWithLockAndReset) {
  write_file(path("w.dat"), "aaaabbbb");
  ModuleFile f(path("w.dat"), 4);
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.op(qx::fh::kOpReset), "00");
  EXPECT_EQ(f.fcd().open_mode, qx::fh::kOpenIo) << "RESET leaves the open-mode byte";
  // The FCD still says I-O, but the module refuses the REWRITE, so it does not decide by that
  // byte.
  EXPECT_EQ(f.write("zzzz", qx::fh::kOpRewrite), "49") << "open for input now";
  EXPECT_EQ(f.op(qx::fh::kOpCloseWithLock), "00");
  // The lock outlasts the CLOSE: a new OPEN of the file gives 38, and the FCD stays closed, so
  // RESET gives 42.
  EXPECT_EQ(f.op(kOpOpenInput), "38");
  EXPECT_EQ(f.op(qx::fh::kOpReset), "42");
}

TEST_F(ModuleTest, IndexedFileWithoutKeysAndAnUnknownOrganisation) {
  // The indexed engine is reached: without a key definition block it
  // refuses the OPEN, and the FCD stays closed.
  ModuleFile ix(path("i.dat"), 10, qx::fh::kIndexed);
  EXPECT_EQ(ix.op(kOpOpenOutput), "39");
  EXPECT_EQ(ix.fcd().open_mode, qx::fh::kClosed);
  ModuleFile other(path("o.dat"), 10, 9);
  // Organisation 9 gets the same status as an operation code without an operation.
  EXPECT_EQ(other.op(kOpOpenOutput), "9/161");
}

TEST_F(ModuleTest, DelegatedFormatsWithoutTheirHandlerGive9173) {
  for (uint8_t format : {5, 6, 7, 10}) {
    ModuleFile f(path("d.dat"), 10);
    f.fcd().file_format = format;
    EXPECT_EQ(f.op(kOpOpenOutput), "9/173") << int(format);
  }
  // Format 5 on a line-sequential file stays here, as format 3.
  ModuleFile ls(path("ls.txt"), 10, qx::fh::kLineSequential);
  ls.fcd().file_format = 5;
  EXPECT_EQ(ls.op(kOpOpenOutput), "00");
  // The module changes the caller's field, so after the OPEN the FCD reads 3 and not the 5 that
  // was set.
  EXPECT_EQ(ls.fcd().file_format, 3);
  EXPECT_EQ(ls.op(kOpClose), "00");
}

// XFH_CLOSE runs as an exit procedure: a program that ends without
// closing its file still leaves every record written.
TEST_F(ModuleTest, XfhCloseRunsWhenTheRunEnds) {
  // The probe runs as a separate process, because the exit procedure runs only when a run ends. It
  // gets the file name and the number of records.
  qxtest::RunResult r =
      qxtest::run_program(qxtest::program_path("module_exit_probe"), {path("left.dat"), "1000"});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(path("left.dat")).size(), 128u + 1000 * 8);
  ModuleFile f(path("left.dat"), 40, 1, 1);
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  // The loop stops at any status but 00, so a damaged record would show as a count below 1000.
  int n = 0;
  while (f.op(kOpReadNext) == "00") ++n;
  EXPECT_EQ(n, 1000);
  EXPECT_EQ(f.op(kOpClose), "00");
}

// A program in a subsystem stays in it when it uses a module file.
extern const qx::rt::ProgramDescriptor kSubsystemUser;
// Zero before the run, so the 7 expected later can come only from the program having run to its
// last steps.
uint16_t g_subsystem_after = 0;
std::string g_path;
int32_t subsystem_user(int32_t count, void** params) {
  qx::rt::ProgramActivation self(kSubsystemUser, count, params);
  // The subsystem is set in the program's own record before the file calls and read again from it
  // after them. A module that changed the caller's record would show there.
  self.record().program->subsystem = 7;
  ModuleFile f(g_path, 10);
  f.op(kOpOpenOutput);
  f.op(kOpClose);
  g_subsystem_after = self.record().program->subsystem;
  return 0;
}
// The descriptor holds the function's address and the function's activation needs the descriptor,
// hence the declaration ahead of the function.
const qx::rt::ProgramDescriptor kSubsystemUser = {"SUBUSER", &subsystem_user, 0, nullptr,
                                                  nullptr, nullptr, true, nullptr};

TEST_F(ModuleTest, TheCallingProgramKeepsItsSubsystem) {
  g_path = path("sub.dat");
  qx::rt::generic_call(subsystem_user, 0, nullptr);
  EXPECT_EQ(g_subsystem_after, 7);
  EXPECT_EQ(read_file(path("sub.dat")), "") << "the file was opened and closed";
}

}  // namespace
