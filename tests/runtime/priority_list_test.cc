/*
 * Fills a PriorityList with small numbers cast to procedure pointers and drains it through
 * take_first, so that the order of the nodes reads as a string of digits. The pointers are only
 * compared and printed, never called. The last test checks how a posted priority turns into an
 * order.
 */
#include <gtest/gtest.h>

#include "runtime/priority_list.h"

namespace {

void* proc(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(n)); }

std::string drain(qx::rt::PriorityList* list) {
  std::string out;
  qx::rt::PriorityNode n;
  while (list->take_first(&n)) out += std::to_string(reinterpret_cast<uintptr_t>(n.procedure));
  return out;
}

TEST(PriorityList, LowestFirstAndNewestFirstAmongEquals) {
  qx::rt::PriorityList list;
  list.insert(64, proc(1));
  list.insert(10, proc(2));
  list.insert(64, proc(3));
  list.insert(255, proc(4));
  list.insert(0, proc(5));
  // Order 0 gives 5 and 10 gives 2, the two at 64 come out newest first as 3 then 1, and 255 gives
  // 4.
  EXPECT_EQ(drain(&list), "52314");
}

TEST(PriorityList, FindAndRemove) {
  qx::rt::PriorityList list;
  qx::rt::PriorityNode* n = list.insert(7, proc(1));
  list.insert(8, proc(2));
  EXPECT_EQ(list.find(proc(1)), n);
  EXPECT_EQ(list.find(proc(9)), nullptr);
  EXPECT_TRUE(list.remove(proc(1)));
  EXPECT_FALSE(list.remove(proc(1)));
  list.insert(1, proc(30));
  list.insert(1, proc(40));
  list.remove_if([](void* p) { return reinterpret_cast<uintptr_t>(p) >= 30; });
  EXPECT_EQ(drain(&list), "2");
}

TEST(PriorityList, PostedOrderIsTwoHundredFiftyFiveMinusPriority) {
  EXPECT_EQ(qx::rt::posted_order(0), 255);
  EXPECT_EQ(qx::rt::posted_order(10), 245);
  EXPECT_EQ(qx::rt::posted_order(127), 128);
  EXPECT_EQ(qx::rt::posted_order(255), 0);
  // Priorities above 255 are clamped, so the order does not go below 0.
  EXPECT_EQ(qx::rt::posted_order(100000), 0);
}

}  // namespace
