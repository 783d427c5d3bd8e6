/*
 * Checks record-number locks through two handles of the lock fixture: a lock taken through one
 * must be refused through the other until it is given up. The cases follow a lock from taking to
 * release, find the byte that stands for a record in three lock modes, release a slot's locks in
 * one call, and make the platform's lock call fail. Apart from that failure, results are compared
 * with 0 or with the status 0x3944.
 */
#include "library/record_number_locks.h"

#include <gtest/gtest.h>

#include "library/lock_table.h"
#include "library/record_locks.h"
#include "platform/fault.h"
#include "tests/library/lock_fixture.h"

namespace {

using locktest::LockFixture;
using locktest::Range;
using locktest::ScopedLockMode;
using qx::lib::lock_record_number;
using qx::lib::test_record_number;
using qx::lib::unlock_record_number;

// The high byte 0x39 is the character 9 and the low byte 0x44 is 68 in binary, which gives the
// 9068 of the name.
constexpr uint16_t k9068 = 0x3944;

using RecordNumberLocks = LockFixture;

TEST_F(RecordNumberLocks, LockTestUnlockAcrossTwoHandles) {
  ASSERT_EQ(lock_record_number(a_.slot, 30, 10), 0);
  EXPECT_EQ(lock_record_number(a_.slot, 30, 10), 0) << "already held: 0 at once";
  // The repeated lock added no second entry, so the single unlock below is enough to bring the
  // count to 0.
  EXPECT_EQ(qx::lib::lock_table_slot_count(a_.slot), 1);
  EXPECT_EQ(test_record_number(a_.slot, 30, 10), 0) << "held by this process";
  EXPECT_EQ(test_record_number(b_.slot, 30, 10), k9068);
  EXPECT_EQ(lock_record_number(b_.slot, 30, 10), k9068);
  EXPECT_EQ(test_record_number(b_.slot, 40, 10), 0) << "the next record is free";
  EXPECT_EQ(unlock_record_number(a_.slot, 30, 10), 0);
  EXPECT_EQ(qx::lib::lock_table_slot_count(a_.slot), 0);
  EXPECT_EQ(unlock_record_number(a_.slot, 30, 10), k9068) << "nothing left to unlock";
  EXPECT_EQ(lock_record_number(b_.slot, 30, 10), 0);
}

TEST_F(RecordNumberLocks, PlacedWhereTheModeSays) {
  struct Case {
    uint32_t mode;
    uint32_t byte;  // locked byte seen through the record-lock routines
  };
  // For offset 30 and length 10, mode 0 uses 0x40000000 plus 4, which matches 30 / 10 + 1. Mode 1
  // uses 0x40000000 plus the offset, as 0x1E is 30. Mode 2 gives a byte low in the file, without
  // the high base.
  for (const Case& c : {Case{0, 0x40000004}, Case{1, 0x4000001E}, Case{2, 35}}) {
    ScopedLockMode mode(c.mode);
    ASSERT_EQ(lock_record_number(a_.slot, 30, 10), 0) << "mode " << c.mode;
    Range r(c.byte, 1);
    EXPECT_EQ(CBL_TEST_RECORD_LOCK(b_.field, r.offset, r.length, r.flags), k9068)
        << "mode " << c.mode;
    EXPECT_EQ(unlock_record_number(a_.slot, 30, 10), 0);
    EXPECT_EQ(CBL_TEST_RECORD_LOCK(b_.field, r.offset, r.length, r.flags), 0);
  }
}

TEST_F(RecordNumberLocks, CloseReleasesThem) {
  ASSERT_EQ(lock_record_number(a_.slot, 0, 10), 0);
  ASSERT_EQ(lock_record_number(a_.slot, 10, 10), 0);
  qx::lib::release_slot_record_locks(a_.slot);
  EXPECT_EQ(lock_record_number(b_.slot, 0, 10), 0);
  EXPECT_EQ(lock_record_number(b_.slot, 10, 10), 0);
}

TEST_F(RecordNumberLocks, TestReportsOtherFailuresThroughTheErrorMap) {
  // The fault stays on for both calls. The test passes on the mapped status 0x3907, while the lock
  // answers the same failure with 0x3944, as if another handle held the record.
  platform::ScopedFault broken(platform::FaultPoint::kLock,
                               {platform::kErrorDiskFull, 0, platform::Fault::kAlways});
  EXPECT_EQ(test_record_number(a_.slot, 0, 10), 0x3907);
  EXPECT_EQ(lock_record_number(a_.slot, 0, 10), k9068);
}

}  // namespace
