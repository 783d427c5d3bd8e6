/*
 * Exercises the table that maps small slot numbers to operating-system handles, and then the
 * mapping from system errors to status numbers. Slots are taken, given back and taken again to
 * show the order of reuse, and then enough are taken to force the table to grow. The table is
 * shared by the whole process, so the tests give back the slots they take and do not assume an
 * exact first number.
 */
#include <gtest/gtest.h>

#include "library/os_error_map.h"
#include "library/os_handle_table.h"

namespace {

using qx::lib::acquire_slot;
using qx::lib::release_slot;
using qx::lib::slot_handle;

// Made-up handle values that are only stored and compared; none is passed to the system.
platform::Handle fake(uintptr_t n) { return static_cast<platform::Handle>(1000 + n); }

TEST(OsHandleTable, StandardSlotsThenFreeListThenGrowth) {
  int32_t first = acquire_slot(fake(1));
  // Slots 0 to 2 belong to the standard streams.
  EXPECT_GE(first, 3);
  EXPECT_EQ(slot_handle(1), platform::std_handle(platform::StdStream::kOutput));
  EXPECT_EQ(qx::lib::slot_capacity() % 255, 0);

  int32_t a = acquire_slot(fake(2));
  int32_t b = acquire_slot(fake(3));
  EXPECT_NE(a, b);
  release_slot(a);
  release_slot(b);
  EXPECT_EQ(slot_handle(a), platform::kNoHandle);
  EXPECT_EQ(acquire_slot(fake(4)), b) << "the free list is last in, first out";
  EXPECT_EQ(acquire_slot(fake(5)), a);
  EXPECT_EQ(slot_handle(a), fake(5));
  // The lock count starts at 0 again when a slot is reused.
  EXPECT_EQ(qx::lib::slot_lock_count(a), 0);

  // Fill past the first 255 slots: the table grows and keeps every handle.
  std::vector<int32_t> many;
  for (int i = 0; i < 300; ++i) many.push_back(acquire_slot(fake(100 + i)));
  // The capacity is a multiple of 255, so more than 300 used slots need at least 2 * 255 = 510.
  EXPECT_GE(qx::lib::slot_capacity(), 510);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(slot_handle(many[i]), fake(100 + i));
  for (int32_t s : many) release_slot(s);
  for (int32_t s : {first, a, b}) release_slot(s);
}

TEST(OsHandleTable, StandardSlotsAndBadNumbersAreNeverFreed) {
  release_slot(0);
  release_slot(-5);
  // A number far beyond the table must be ignored and not used as an index.
  release_slot(1 << 30);
  EXPECT_EQ(slot_handle(0), platform::std_handle(platform::StdStream::kInput));
  EXPECT_EQ(slot_handle(1 << 30), platform::kNoHandle);
}

TEST(OsErrorMap, TableFallbackAndSuccess) {
  const struct {
    platform::OsError error;
    uint8_t number;
  } cases[] = {{2, 13}, {3, 9},   {5, 37},  {32, 65}, {33, 65},  {112, 7},
               {123, 4}, {206, 4}, {267, 21}, {6, 181}, {999, 199}};
  for (const auto& c : cases) EXPECT_EQ(qx::lib::os_error_number(c.error), c.number) << c.error;
  // The second argument replaces 199 as the answer for an error that is not in the table.
  EXPECT_EQ(qx::lib::os_error_number(999, 42), 42);
  EXPECT_EQ(qx::lib::os_error_status(2), 0x390D);
  EXPECT_EQ(qx::lib::os_error_status(platform::kOk), 0);
}

}  // namespace
