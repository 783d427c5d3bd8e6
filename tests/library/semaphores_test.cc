// The semaphore within one process: two handles of one file stand for two
// processes (the e2e lock tests show the wait between real processes).
#include "library/semaphores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/fault.h"
#include "platform/time.h"
#include "runtime/rt_error.h"
#include "tests/library/lock_fixture.h"

namespace {

using locktest::LockFixture;
using locktest::Opened;
using locktest::Range;
using locktest::ScopedLockMode;
using locktest::k9002;
using locktest::k9068;

// Asks through one handle whether a range could be locked: 0 means free and k9068 means that the
// other handle holds it. The test itself takes no lock, so it can be repeated before and after a
// release.
int32_t test(const Opened& f, uint32_t offset, uint32_t length) {
  Range r(offset, length);
  return CBL_TEST_RECORD_LOCK(f.field, r.offset, r.length, r.flags);
}

using Semaphores = LockFixture;

TEST_F(Semaphores, RegionHeldUntilReleasedByMode) {
  struct Case {
    uint32_t mode;
    uint32_t inside, outside;
  };
  // Modes 1 and 2 lock the byte 0x7FFFFFFF but not the one before it. Mode 0 locks low bytes
  // instead: 0 and 0x3FFFFFFE are held, while 0x3FFFFFFF is free.
  for (const Case& c : {Case{1, 0x7FFFFFFF, 0x7FFFFFFE}, Case{2, 0x7FFFFFFF, 0x7FFFFFFE},
                        Case{0, 0x3FFFFFFE, 0x3FFFFFFF}}) {
    ScopedLockMode mode(c.mode);
    ASSERT_EQ(CBL_SETSEMA(a_.field), 0) << "mode " << c.mode;
    EXPECT_EQ(test(b_, c.inside, 1), k9068) << "mode " << c.mode;
    EXPECT_EQ(test(b_, 0, 1), c.mode == 0 ? k9068 : 0) << "mode " << c.mode;
    EXPECT_EQ(test(b_, c.outside, 1), 0) << "mode " << c.mode;
    EXPECT_EQ(CBL_RELSEMA(a_.field), 0);
    EXPECT_EQ(test(b_, c.inside, 1), 0) << "released, mode " << c.mode;
  }
}

TEST_F(Semaphores, UnknownModeLocksNothing) {
  ScopedLockMode mode(5);
  // Under a known mode the second set would wait for the first handle to release. Here both return
  // 0 at once, so this case would hang if mode 5 took a lock.
  EXPECT_EQ(CBL_SETSEMA(a_.field), 0);
  EXPECT_EQ(CBL_SETSEMA(b_.field), 0) << "no semaphore under an unknown mode";
  EXPECT_EQ(CBL_RELSEMA(a_.field), 0);
  EXPECT_EQ(CBL_RELSEMA(b_.field), 0);
}

TEST_F(Semaphores, SecondSetWaitsForTheRelease) {
  ASSERT_EQ(CBL_SETSEMA(a_.field), 0);
  std::atomic<bool> got{false};
  // The second set blocks until the release, so it needs a thread of its own; on this thread it
  // would keep the release below from being reached.
  std::thread other([&] {
    EXPECT_EQ(CBL_SETSEMA(b_.field), 0);
    got = true;
  });
  // The pause gives the other thread time to return too early, which the check of got would then
  // show.
  platform::sleep_ms(300);
  EXPECT_FALSE(got) << "the other handle must wait";
  EXPECT_EQ(CBL_RELSEMA(a_.field), 0);
  other.join();
  EXPECT_TRUE(got);
  // Asking through the first handle shows that the second set really took the lock and did not
  // merely stop waiting.
  EXPECT_EQ(test(a_, 0x7FFFFFFF, 1), k9068) << "now the other holds it";
  EXPECT_EQ(CBL_RELSEMA(b_.field), 0);
}

TEST_F(Semaphores, FailuresAreReportedAndRecorded) {
  qx::rt::set_file_error_status(0);
  ASSERT_EQ(CBL_SETSEMA(a_.field), 0);
  // The second set through the same handle fails instead of waiting, since the only release that
  // could end the wait would have to come from this caller. The status was cleared first, so the
  // 27 comes from this call.
  EXPECT_EQ(CBL_SETSEMA(a_.field), k9068) << "a handle cannot take its semaphore twice";
  EXPECT_EQ(qx::rt::file_error_status(), 27u);
  EXPECT_EQ(CBL_RELSEMA(a_.field), 0);
  qx::rt::set_file_error_status(0);
  EXPECT_EQ(CBL_RELSEMA(a_.field), k9068) << "nothing to release";
  EXPECT_EQ(qx::rt::file_error_status(), 27u);

  // These four bytes name no open file, so both routines fail before any lock matters. The
  // recorded status is 28 here, against 27 for a semaphore conflict.
  uint8_t unknown[4] = {9, 9, 9, 9};
  qx::rt::set_file_error_status(0);
  EXPECT_EQ(CBL_SETSEMA(unknown), k9002);
  EXPECT_EQ(qx::rt::file_error_status(), 28u);
  EXPECT_EQ(CBL_RELSEMA(unknown), k9002);

  platform::ScopedFault broken(platform::FaultPoint::kLock,
                               {platform::kErrorAccessDenied, 0, platform::Fault::kAlways});
  qx::rt::set_file_error_status(0);
  // The high byte 0x39 is the character 9 and the low byte 0x25 is 37. The status recorded is 28,
  // as for the unknown file, so only the return value tells the two apart.
  EXPECT_EQ(CBL_SETSEMA(a_.field), 0x3925) << "9/037 from the OS error map";
  EXPECT_EQ(qx::rt::file_error_status(), 28u);
}

}  // namespace
