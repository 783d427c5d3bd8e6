// Byte-range locks: per handle within this process, between processes,
// released by unlock and close, and a waiting lock that gets the range once
// its holder lets go.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/fault.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/time.h"
#include "tests/platform/helper_client.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Checks that a byte-range lock shuts out other handles and other processes until it is unlocked
// or its handle is closed. The fixture opens one 200-byte file twice, as a_ and b_, with read and
// write shared, so that a refusal comes from a lock and not from the open. A typical test takes a
// range through a_ and probes it through b_, using kNow so that a conflict returns at once, or
// through helper_lock, which tries the same file from a separate process.
constexpr LockWait kNow = LockWait::kFailImmediately;

class FileLock : public ::testing::Test {
 protected:
  void SetUp() override {
    qxtest::write_file(path_, std::string(200, '.'));
    ASSERT_EQ(open(&a_), kOk);
    ASSERT_EQ(open(&b_), kOk);
  }

  OsError open(UniqueFile* f) {
    OpenOptions o;
    o.access = kAccessRead | kAccessWrite;
    o.share = kShareRead | kShareWrite;
    return f->open(path_, o);
  }

  // Sends the range as decimal text to the helper process and returns its result, which the tests
  // compare with an OsError widened to long.
  long helper_lock(uint64_t offset, uint64_t length) {
    return qxtest::run_helper({"lock", path_, std::to_string(offset), std::to_string(length)});
  }

  // Declaration order matters: path_ is built from dir_, and since members are destroyed in
  // reverse order, the two handles go before the directory does.
  qxtest::TempDir dir_;
  const std::string path_ = dir_.file("locked.dat");
  UniqueFile a_, b_;
};

TEST_F(FileLock, AnotherHandleIsRefusedWhereTheRangesOverlapOnly) {
  ASSERT_EQ(lock_range(a_.get(), 100, 10, kNow), kOk);
  // The lock covers bytes 100 to 109. So 109+1 hits its last byte and 99+2 its first, while 90+10
  // ends at 99 and 110+1 starts just behind it. The offset 0x7FFFFFFF lies far beyond the 200
  // bytes of the file: a range need not exist in the file to be locked.
  const struct {
    uint64_t offset, length;
    OsError error;
  } cases[] = {
      {105, 1, kErrorLockViolation}, {100, 1, kErrorLockViolation}, {109, 1, kErrorLockViolation},
      {99, 2, kErrorLockViolation},  {0, 200, kErrorLockViolation}, {110, 1, kOk},
      {90, 10, kOk},                 {0x7FFFFFFF, 1, kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << "+" << c.length);
    EXPECT_EQ(lock_range(b_.get(), c.offset, c.length, kNow), c.error);
    if (c.error == kOk) {
      // Released at once, so that b_ holds nothing when the next case runs.
      EXPECT_EQ(unlock_range(b_.get(), c.offset, c.length), kOk);
    }
  }
}

TEST_F(FileLock, TheOwnerReadsAndWritesItsLockedRange) {
  ASSERT_EQ(lock_range(a_.get(), 100, 10, kNow), kOk);
  size_t n = 0;
  ASSERT_EQ(write_file_at(a_.get(), 100, "0123456789", 10, &n), kOk);
  char buf[10];
  ASSERT_EQ(read_file_at(a_.get(), 100, buf, 10, &n), kOk);
  EXPECT_EQ(std::string(buf, n), "0123456789");
}

TEST_F(FileLock, AHandlesLocksNeitherNestNorMergeAndUnlockNamesTheExactRange) {
  ASSERT_EQ(lock_range(a_.get(), 100, 10, kNow), kOk);
  EXPECT_EQ(lock_range(a_.get(), 100, 10, kNow), kErrorLockViolation);
  EXPECT_EQ(lock_range(a_.get(), 105, 10, kNow), kErrorLockViolation);
  // Even a waiting request is refused when the handle's own lock is in the way. The thread that
  // would have to unlock is the one that would be waiting, so a wait could not end.
  EXPECT_EQ(lock_range(a_.get(), 105, 10, LockWait::kWait), kErrorLockViolation);
  // 100+5 lies inside the held range but is not that range, so nothing is released; the probe
  // through b_ at 105 below confirms it.
  EXPECT_EQ(unlock_range(a_.get(), 100, 5), kErrorNotLocked);
  EXPECT_EQ(unlock_range(a_.get(), 200, 5), kErrorNotLocked);
  EXPECT_EQ(lock_range(b_.get(), 105, 1, kNow), kErrorLockViolation);  // still all held
  EXPECT_EQ(unlock_range(a_.get(), 100, 10), kOk);
  EXPECT_EQ(unlock_range(a_.get(), 100, 10), kErrorNotLocked);
  EXPECT_EQ(lock_range(b_.get(), 105, 1, kNow), kOk);
}

TEST_F(FileLock, UnlockAndCloseRelease) {
  ASSERT_EQ(lock_range(a_.get(), 100, 10, kNow), kOk);
  ASSERT_EQ(lock_range(a_.get(), 120, 10, kNow), kOk);
  EXPECT_EQ(unlock_range(a_.get(), 100, 10), kOk);
  EXPECT_EQ(lock_range(b_.get(), 100, 10, kNow), kOk);
  EXPECT_EQ(lock_range(b_.get(), 120, 10, kNow), kErrorLockViolation);
  // Closes the handle while 120+10 is still locked, so the success that follows shows that the
  // close released it.
  a_.reset();
  EXPECT_EQ(lock_range(b_.get(), 120, 10, kNow), kOk);
}

TEST_F(FileLock, AZeroLengthLockLocksNothing) {
  ASSERT_EQ(lock_range(a_.get(), 5, 0, kNow), kOk);
  // Byte 5 lies inside 0+100, so even a one-byte lock there would have refused this request.
  EXPECT_EQ(lock_range(b_.get(), 0, 100, kNow), kOk);
  EXPECT_EQ(unlock_range(a_.get(), 5, 0), kOk);
}

TEST_F(FileLock, RangesThatReachTheReservedBytesOrWrapAreRefused) {
  // These two bytes are kLockLimit - 1 and kLockLimit. The one-byte lock below takes kLockLimit -
  // 1 alone and succeeds, so that is the last byte that can be locked.
  EXPECT_EQ(lock_range(a_.get(), kLockLimit - 1, 2, kNow), kErrorInvalidParameter);
  // The offset is 2^64 - 2, and adding 4 wraps round to 2. A limit check on the plain sum would
  // see a small number and let the range through.
  EXPECT_EQ(lock_range(a_.get(), ~uint64_t{0} - 1, 4, kNow), kErrorInvalidParameter);
  EXPECT_EQ(lock_range(a_.get(), kLockLimit - 1, 1, kNow), kOk);
  EXPECT_EQ(unlock_range(a_.get(), kLockLimit - 1, 1), kOk);
}

TEST_F(FileLock, AnotherProcessIsRefusedTheLockedRangeOnly) {
  ASSERT_EQ(lock_range(a_.get(), 100, 10, kNow), kOk);
  EXPECT_EQ(helper_lock(105, 1), long{kErrorLockViolation});
  EXPECT_EQ(helper_lock(110, 1), long{kOk});
  EXPECT_EQ(unlock_range(a_.get(), 100, 10), kOk);
  EXPECT_EQ(helper_lock(105, 1), long{kOk});
}

// Classic fcntl locks belong to the process and all go when any descriptor
// of the file closes; a lock here must survive another handle's close.
TEST_F(FileLock, ClosingAnotherHandleOfTheFileKeepsTheLock) {
  ASSERT_EQ(lock_range(a_.get(), 100, 10, kNow), kOk);
  b_.reset();
  EXPECT_EQ(helper_lock(105, 1), long{kErrorLockViolation});
  a_.reset();
  EXPECT_EQ(helper_lock(105, 1), long{kOk});
}

TEST_F(FileLock, AWaitingLockInAnotherProcessGetsTheRangeAfterTheRelease) {
  ASSERT_EQ(lock_range(a_.get(), 100, 10, kNow), kOk);
  const std::string marker = dir_.file("waiting");
  // done is atomic because this thread polls it while the waiter runs. result needs no such care,
  // as it is read after join().
  std::atomic<bool> done{false};
  long result = -1;
  std::thread waiter([&] {
    result = qxtest::run_helper({"lock-wait", path_, "100", "10", marker});
    done = true;
  });
  // The helper creates the marker after it found the range locked and just
  // before it starts waiting.
  for (int i = 0; i < 6000 && !fs::exists(marker) && !done; ++i) sleep_ms(10);
  // The loop above gives the helper up to 60 seconds (6000 waits of 10 ms) to create the marker.
  // The marker comes just before the wait, so this pause gives the helper time to enter it, and a
  // lock that did not wait time to return.
  sleep_ms(100);
  // EXPECT and not ASSERT: leaving the test here would destroy a std::thread that has not been
  // joined, which terminates the program, and would skip the unlock the helper waits for.
  EXPECT_FALSE(done) << "the waiting lock returned while the range was held";
  EXPECT_EQ(unlock_range(a_.get(), 100, 10), kOk);
  waiter.join();
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(result, long{kOk});
}

TEST_F(FileLock, AnInjectedRefusalReachesTheCallerAndLocksNothing) {
  {
    ScopedFault refused(FaultPoint::kLock, Fault{kErrorLockViolation});
    EXPECT_EQ(lock_range(a_.get(), 100, 10, kNow), kErrorLockViolation);
  }
  // b_ gets the very range a_ was refused, which shows that the injected failure left no lock
  // behind.
  EXPECT_EQ(lock_range(b_.get(), 100, 10, kNow), kOk);
  ScopedFault refused(FaultPoint::kUnlock, Fault{kErrorLockViolation});
  EXPECT_EQ(unlock_range(b_.get(), 100, 10), kErrorLockViolation);
  EXPECT_EQ(lock_range(a_.get(), 100, 10, kNow), kErrorLockViolation);  // b still holds it
}

}  // namespace
