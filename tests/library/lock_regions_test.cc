/*
 * Checks the arithmetic that turns a lock mode and a requested range into the bytes really locked,
 * without opening a file. Each test walks a table for one placement function and hands the result
 * to a shared comparison. Modes 0 to 2 are covered along with an unknown mode, because the three
 * functions treat an unknown mode differently.
 */
#include "library/lock_regions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qx::lib::LockRegion;

// The offset and length are inputs; the semaphore rows leave them 0 because that function takes
// only the mode.
struct RegionCase {
  const char* what;
  uint32_t mode;
  uint32_t offset;
  uint32_t length;
  LockRegion expected;
};

void expect_region(const RegionCase& c, LockRegion got) {
  EXPECT_EQ(got.offset, c.expected.offset) << c.what << " mode " << c.mode;
  EXPECT_EQ(got.length, c.expected.length) << c.what << " mode " << c.mode;
}

TEST(LockRegions, Semaphore) {
  for (const RegionCase& c : std::vector<RegionCase>{
           {"mode 0: the first gigabyte but one byte", 0, 0, 0, {0, 0x3FFFFFFF}},
           {"mode 1: the byte below 2 GB", 1, 0, 0, {0x7FFFFFFF, 1}},
           {"mode 2: the same byte", 2, 0, 0, {0x7FFFFFFF, 1}},
           {"unknown mode locks nothing", 3, 0, 0, {0, 0}},
       })
    expect_region(c, qx::lib::semaphore_region(c.mode));
}

// A zero length adds 0x40000000 to the offset and locks one byte, except in mode 2. The sum is 32
// bits wide: 0xC0000001 + 0x40000000 wraps to 1.
TEST(LockRegions, RecordLockOfTheRoutines) {
  for (const RegionCase& c : std::vector<RegionCase>{
           {"zero length moves above 1 GB", 1, 5, 0, {0x40000005, 1}},
           {"also under mode 0", 0, 5, 0, {0x40000005, 1}},
           {"and under an unknown mode", 7, 5, 0, {0x40000005, 1}},
           {"mode 2 keeps the zero-length range", 2, 5, 0, {5, 0}},
           {"a length keeps the range (mode 1)", 1, 100, 10, {100, 10}},
           {"a length keeps the range (mode 0)", 0, 100, 10, {100, 10}},
           {"32-bit arithmetic wraps", 1, 0xC0000001, 0, {1, 1}},
       })
    expect_region(c, qx::lib::record_lock_region(c.mode, c.offset, c.length));
}

// In mode 0, offset 30 with record length 10 is record 3, so the byte is 0x40000001 + 3 =
// 0x40000004. A record length of 0 cannot be divided by, so the offset itself is added: 0x40000000
// + 30 = 0x4000001E.
TEST(LockRegions, RecordNumberOfTheBuiltInHandlers) {
  for (const RegionCase& c : std::vector<RegionCase>{
           {"mode 0: one byte per record number, after the base byte", 0, 30, 10, {0x40000004, 1}},
           {"mode 0: the first record", 0, 0, 10, {0x40000001, 1}},
           {"mode 0: record length 0 uses the offset", 0, 30, 0, {0x4000001E, 1}},
           {"mode 1: the offset above 1 GB", 1, 30, 10, {0x4000001E, 1}},
           {"mode 2: the record itself", 2, 30, 10, {30, 10}},
           {"mode 2 with record length 0", 2, 30, 0, {30, 0}},
           {"unknown mode: as mode 0", 9, 30, 10, {0x40000004, 1}},
           {"unknown mode, record length 0", 9, 30, 0, {0x4000001E, 1}},
       })
    expect_region(c, qx::lib::record_number_region(c.mode, c.offset, c.length));
}

}  // namespace
