// The record-lock routines within one process. Two handles of one file
// stand for two processes (locks belong to handles); the e2e lock tests do
// the same with real processes.
#include "library/record_locks.h"

#include <gtest/gtest.h>

#include <vector>

#include "library/lock_table.h"
#include "platform/fault.h"
#include "tests/library/lock_fixture.h"

namespace {

using locktest::LockFixture;
using locktest::Opened;
using locktest::Range;
using locktest::ScopedLockMode;
using locktest::k9002;
using locktest::k9068;
using locktest::k9199;

// Range stores both numbers big-endian, as the routine expects them, and leaves the flags 0.
int32_t get(const Opened& f, uint32_t offset, uint32_t length) {
  Range r(offset, length);
  return CBL_GET_RECORD_LOCK(f.field, r.offset, r.length, r.flags);
}
// Gives 0 for a free range, 1 for one this handle has locked itself, and 9/068 for one locked
// through another handle.
int32_t test(const Opened& f, uint32_t offset, uint32_t length) {
  Range r(offset, length);
  return CBL_TEST_RECORD_LOCK(f.field, r.offset, r.length, r.flags);
}
int32_t free_lock(const Opened& f, uint32_t offset, uint32_t length) {
  Range r(offset, length);
  return CBL_FREE_RECORD_LOCK(f.field, r.offset, r.length, r.flags);
}

using RecordLocks = LockFixture;

// The lock covers bytes 100 to 109, so 109 conflicts and 110 does not.
TEST_F(RecordLocks, OwnerAndOtherSeeALockOnTenBytes) {
  ASSERT_EQ(get(a_, 100, 10), 0);
  struct Case {
    const char* what;
    const Opened* who;
    int32_t (*call)(const Opened&, uint32_t, uint32_t);
    uint32_t offset, length;
    int32_t expected;
  };
  // The rows run in order and some leave locks behind: the other handle takes byte 110, and that
  // is why the owner's get of 110 then fails. The last row's zero-length lock at 105 lands on
  // 0x40000069, far from the ten bytes.
  for (const Case& c : std::vector<Case>{
           {"owner tests inside", &a_, test, 105, 1, 1},
           {"owner tests its first byte", &a_, test, 100, 1, 1},
           {"owner gets again inside", &a_, get, 109, 1, 1},
           {"other tests inside", &b_, test, 105, 1, k9068},
           {"other tests the last byte", &b_, test, 109, 1, k9068},
           {"other tests past the end", &b_, test, 110, 1, 0},
           {"other tests an overlapping range", &b_, test, 95, 10, k9068},
           {"other cannot get an overlapping range", &b_, get, 90, 20, k9068},
           {"other gets the next byte", &b_, get, 110, 1, 0},
           {"owner cannot get what the other now holds", &a_, get, 110, 1, k9068},
           {"other's zero-length lock does not meet the range", &b_, get, 105, 0, 0},
       })
    EXPECT_EQ(c.call(*c.who, c.offset, c.length), c.expected) << c.what;
  // Getting byte 109 again answered 1 and added no entry.
  EXPECT_EQ(qx::lib::lock_table_slot_count(a_.slot), 1) << "a repeated get records nothing";
}

TEST_F(RecordLocks, FreeReleasesExactlyTheLockTaken) {
  ASSERT_EQ(get(a_, 100, 10), 0);
  // Byte 105 lies inside the lock, but a free must name the offset and length of the get.
  EXPECT_EQ(free_lock(a_, 105, 1), k9068) << "only the range that was locked can be freed";
  // The failed partial free must leave the whole range locked.
  EXPECT_EQ(test(b_, 105, 1), k9068);
  EXPECT_EQ(free_lock(a_, 100, 10), 0);
  EXPECT_EQ(test(a_, 105, 1), 0) << "no longer recorded as this process's";
  EXPECT_EQ(get(b_, 100, 10), 0);
  EXPECT_EQ(free_lock(a_, 100, 10), k9068) << "a second free finds nothing to unlock";
  EXPECT_EQ(free_lock(b_, 100, 10), 0);
}

TEST_F(RecordLocks, ZeroLengthLockPlacementByMode) {
  struct Case {
    uint32_t mode;
    uint32_t locked_byte;  // what the other handle finds locked
    bool byte_5_free;
  };
  for (const Case& c : std::vector<Case>{{0, 0x40000005, true}, {1, 0x40000005, true}}) {
    // Set anew in each pass and restored at its end, so the get, the tests and the free of one
    // pass all place the lock by the same mode.
    ScopedLockMode mode(c.mode);
    ASSERT_EQ(get(a_, 5, 0), 0) << "mode " << c.mode;
    EXPECT_EQ(test(b_, c.locked_byte, 1), k9068) << "mode " << c.mode;
    EXPECT_EQ(test(b_, 5, 1), 0) << "byte 5 itself stays free, mode " << c.mode;
    // The same zero-length request is moved to the same byte above 1 GB, where the owner's lock is
    // recognised.
    EXPECT_EQ(test(a_, 5, 0), 1) << "the owner sees its own zero-length lock";
    EXPECT_EQ(free_lock(a_, 5, 0), 0);
    EXPECT_EQ(test(b_, c.locked_byte, 1), 0);
  }
  // Holds until the end of the test. The range stays at offset 5 with length 0, so there is no
  // byte to lock and nothing is recorded.
  ScopedLockMode mode2(2);
  EXPECT_EQ(get(a_, 5, 0), 0) << "mode 2: a zero-length lock locks nothing";
  EXPECT_EQ(test(b_, 5, 1), 0);
  EXPECT_EQ(test(b_, 0x40000005, 1), 0);
  EXPECT_EQ(qx::lib::lock_table_slot_count(a_.slot), 0);
}

TEST_F(RecordLocks, UnlockReleasesEveryLockOfTheFileOnly) {
  ASSERT_EQ(get(a_, 0, 10), 0);
  ASSERT_EQ(get(a_, 20, 10), 0);
  // Placed at 0x40000028, and still counted and released like the other two.
  ASSERT_EQ(get(a_, 40, 0), 0);
  ASSERT_EQ(get(b_, 60, 10), 0);
  EXPECT_EQ(qx::lib::slot_lock_count(a_.slot), 3);
  // The total also includes the other handle's lock and covers every slot, so the check below is
  // on the difference of 3.
  int32_t total = qx::lib::lock_table_total();
  EXPECT_EQ(CBL_UNLOCK(a_.field), 0);
  EXPECT_EQ(qx::lib::slot_lock_count(a_.slot), 0);
  EXPECT_EQ(qx::lib::lock_table_total(), total - 3);
  // The other handle can take all three ranges only if the system locks went as well as the table
  // entries.
  EXPECT_EQ(get(b_, 0, 10), 0);
  EXPECT_EQ(get(b_, 20, 10), 0);
  EXPECT_EQ(get(b_, 40, 0), 0);
  EXPECT_EQ(test(a_, 60, 1), k9068) << "the other file's lock stays";
  EXPECT_EQ(CBL_UNLOCK(a_.field), 0) << "a second unlock has nothing to do";
}

TEST_F(RecordLocks, CloseReleasesTheLocksAndStopsRecording) {
  ASSERT_EQ(get(a_, 0, 10), 0);
  ASSERT_EQ(get(a_, 30, 10), 0);
  qx::lib::release_slot_record_locks(a_.slot);
  // A count of -1 marks a slot that no longer records locks, unlike 0, which means none at the
  // moment. The fixture's close makes the same call again for this slot, so it must accept one
  // that is already at -1.
  EXPECT_EQ(qx::lib::slot_lock_count(a_.slot), -1);
  EXPECT_EQ(qx::lib::lock_table_slot_count(a_.slot), 0);
  EXPECT_EQ(get(b_, 0, 10), 0);
  EXPECT_EQ(get(b_, 30, 10), 0);
}

TEST_F(RecordLocks, TableGrowsPastItsFirstHundredEntries) {
  // Locks the even bytes 0 to 498, leaving a gap after each, so that 250 separate entries are
  // needed.
  for (uint32_t i = 0; i < 250; ++i) ASSERT_EQ(get(a_, i * 2, 1), 0) << i;
  EXPECT_EQ(qx::lib::slot_lock_count(a_.slot), 250);
  EXPECT_EQ(test(a_, 498, 1), 1);
  EXPECT_EQ(test(b_, 498, 1), k9068);
  EXPECT_EQ(CBL_UNLOCK(a_.field), 0);
  // A single range across all 500 bytes conflicts with any lock left behind.
  EXPECT_EQ(get(b_, 0, 500), 0) << "all 250 were released";
}

TEST_F(RecordLocks, InvalidHandleGives9002) {
  // The fixture numbers its handles from 0x5000 upwards, so its lookup finds no slot for this
  // value.
  uint8_t unknown[4] = {1, 2, 3, 4};
  Range r(0, 1);
  EXPECT_EQ(CBL_GET_RECORD_LOCK(unknown, r.offset, r.length, r.flags), k9002);
  EXPECT_EQ(CBL_TEST_RECORD_LOCK(unknown, r.offset, r.length, r.flags), k9002);
  EXPECT_EQ(CBL_FREE_RECORD_LOCK(unknown, r.offset, r.length, r.flags), k9002);
  EXPECT_EQ(CBL_UNLOCK(unknown), k9002);
  // A null handle field is answered with the same status and not read.
  EXPECT_EQ(CBL_GET_RECORD_LOCK(nullptr, r.offset, r.length, r.flags), k9002);
  EXPECT_EQ(CBL_UNLOCK(nullptr), k9002);
}

TEST_F(RecordLocks, OsFailuresOtherThanAConflict) {
  {
    // The fault lasts until the closing brace and makes each lock request fail with access denied.
    // It reaches the test routine too, because that one probes the range by asking for a lock.
    platform::ScopedFault refuse(platform::FaultPoint::kLock,
                                 {platform::kErrorAccessDenied, 0, platform::Fault::kAlways});
    EXPECT_EQ(get(a_, 0, 10), k9068) << "get reports every failure as 9/068";
    EXPECT_EQ(test(a_, 0, 10), k9199) << "test keeps other failures apart";
  }
  EXPECT_EQ(qx::lib::lock_table_slot_count(a_.slot), 0) << "a failed lock is not recorded";
  ASSERT_EQ(get(a_, 0, 10), 0);
  {
    platform::ScopedFault refuse(platform::FaultPoint::kUnlock,
                                 {platform::kErrorAccessDenied, 0, platform::Fault::kAlways});
    EXPECT_EQ(free_lock(a_, 0, 10), k9068);
  }
  // The entry may go only after the system has released the lock; otherwise the owner could no
  // longer free a range that others still find locked.
  EXPECT_EQ(test(a_, 5, 1), 1) << "a refused unlock keeps the lock recorded";
  EXPECT_EQ(test(b_, 5, 1), k9068);
  // With the fault gone the same free succeeds, so the entry was still usable.
  EXPECT_EQ(free_lock(a_, 0, 10), 0);
}

TEST_F(RecordLocks, FilesThatAreNotOnDiskAreNeverLocked) {
  Opened device;
  // Takes a slot of its own through the fixture, so the handle is valid and the results below come
  // from the kind of file.
  open("NUL", &device);
  EXPECT_EQ(get(device, 0, 10), 0);
  // The answer is 0 and not 1, since the get before it succeeded without recording a lock.
  EXPECT_EQ(test(device, 0, 10), 0);
  EXPECT_EQ(free_lock(device, 0, 10), 0);
  EXPECT_EQ(CBL_UNLOCK(device.field), 0);
  // TearDown closes only its own two opens, so this one is closed here.
  close(&device);
}

}  // namespace

namespace {

TEST_F(RecordLocks, A16BitCountFullRefusesTheNextLockAndHoldsNothingForIt) {
  // The per-slot count is 16 bits. Start it just below the top rather than
  // placing 32766 real locks first.
  ASSERT_EQ(get(a_, 0, 1), 0);
  // slot_lock_count gives access to the stored count itself, so the test can overwrite it. The
  // table still holds one entry.
  qx::lib::slot_lock_count(a_.slot) = 32766;
  EXPECT_EQ(get(a_, 10, 1), 0) << "the 32767th lock is still counted";
  EXPECT_EQ(qx::lib::slot_lock_count(a_.slot), 32767);
  EXPECT_EQ(get(a_, 20, 1), k9068) << "one more would overflow the count";
  // Byte 20 had to be unlocked again, because a lock without an entry could not be found by a
  // later free or unlock.
  EXPECT_EQ(test(b_, 20, 1), 0) << "the refused lock was given back";
  EXPECT_EQ(CBL_UNLOCK(a_.field), 0);
  // Only bytes 0 and 10 have entries, yet the count ends at 0 and not at 32765: unlock works
  // through the entries and does not rely on the count.
  EXPECT_EQ(qx::lib::slot_lock_count(a_.slot), 0);
  // Bytes 0 to 29 cover both recorded locks and the refused one.
  EXPECT_EQ(get(b_, 0, 30), 0) << "every recorded lock was released";
}

}  // namespace
