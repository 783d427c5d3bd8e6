// The tracked allocator: running total, limit, owner lists and growth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/memory_routines.h"
#include "library/tracked_memory.h"

namespace {

using namespace qx::lib;

// The limit holds for the whole process, so it is saved and put back around each case. A low limit
// left behind would make allocations in later cases fail.
class TrackedMemory : public ::testing::Test {
 protected:
  void SetUp() override { saved_limit_ = memory_limit(); }
  void TearDown() override { set_memory_limit(saved_limit_); }
  uint32_t saved_limit_ = 0;
};

std::vector<std::string> g_cleanups;
// Reads the data as text, so the block needs a zero byte after what the case has written. The
// cases allocate such blocks with true as the last argument, which clears them.
void cleanup_a(void* data) { g_cleanups.push_back("a:" + std::string(static_cast<char*>(data))); }
void cleanup_b(void* data) { g_cleanups.push_back("b:" + std::string(static_cast<char*>(data))); }

TEST_F(TrackedMemory, RunningTotalCountsHeaders) {
  uint64_t before = bytes_in_use();
  void* u = allocate_untracked(10);
  // The total includes headers: 10 bytes cost 14 untracked, a header of 4, and 26 tracked, a
  // header of 16.
  EXPECT_EQ(bytes_in_use(), before + 14);
  OwnerList list;
  void* t = allocate_tracked(&list, 10);
  EXPECT_EQ(bytes_in_use(), before + 14 + 26);
  free_untracked(u);
  free_tracked(&list, t);
  EXPECT_EQ(bytes_in_use(), before);
  EXPECT_EQ(list.first, nullptr);
}

TEST_F(TrackedMemory, ReleasingAListRunsEveryCleanupThenFreesNewestFirst) {
  uint64_t before = bytes_in_use();
  OwnerList list;
  auto* a = static_cast<char*>(allocate_tracked(&list, 8, cleanup_a, true));
  auto* plain = static_cast<char*>(allocate_tracked(&list, 8));
  auto* b = static_cast<char*>(allocate_tracked(&list, 8, cleanup_b, true));
  ASSERT_TRUE(a && plain && b);
  a[0] = 'x';
  b[0] = 'y';
  // The data follows its list header directly, so adding 1 to the header pointer gives the address
  // the caller received.
  EXPECT_EQ(static_cast<void*>(list.first + 1), b) << "new blocks go to the front";
  g_cleanups.clear();
  release_owner_list(&list);
  // The newest block comes first, and the one allocated without a cleanup between the two leaves
  // no entry.
  EXPECT_EQ(g_cleanups, (std::vector<std::string>{"b:y", "a:x"}));
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(bytes_in_use(), before);
}

TEST_F(TrackedMemory, FreeingOneBlockUnlinksItAndRunsItsCleanupWhenAsked) {
  OwnerList list;
  auto* a = static_cast<char*>(allocate_tracked(&list, 4, cleanup_a, true));
  auto* b = static_cast<char*>(allocate_tracked(&list, 4, cleanup_b, true));
  auto* c = static_cast<char*>(allocate_tracked(&list, 4, cleanup_a, true));
  g_cleanups.clear();
  // This block is in the middle of the list, so its neighbours must be joined. The next call
  // removes the head without its cleanup, which leaves the oldest block alone with both links
  // null.
  free_tracked(&list, b, true);
  free_tracked(&list, c, false);
  EXPECT_EQ(g_cleanups, (std::vector<std::string>{"b:"}));
  ASSERT_NE(list.first, nullptr);
  EXPECT_EQ(static_cast<void*>(list.first + 1), a);
  EXPECT_EQ(list.first->previous, nullptr);
  EXPECT_EQ(list.first->next, nullptr);
  release_owner_list(&list);
}

TEST_F(TrackedMemory, LimitRefusesAndFreeingMakesRoom) {
  void* first = allocate_untracked(1000);
  ASSERT_NE(first, nullptr);
  // The limit applies to the running total, headers included. With 500 bytes to spare, a block of
  // 1004 with its header is refused; freeing the first one raises the room to 1504, and the same
  // request fits.
  set_memory_limit(static_cast<uint32_t>(bytes_in_use() + 500));
  EXPECT_EQ(allocate_untracked(1000), nullptr);
  free_untracked(first);
  void* again = allocate_untracked(1000);
  EXPECT_NE(again, nullptr);
  free_untracked(again);
}

TEST_F(TrackedMemory, GrowingOnlyEnlargesAndKeepsTheListLinked) {
  OwnerList list;
  auto* older = static_cast<uint8_t*>(allocate_tracked(&list, 4));
  auto* block = static_cast<uint8_t*>(allocate_tracked(&list, 4));
  block[0] = 7;
  // A refused growth returns null but leaves the block valid and in its list, so the caller may go
  // on using the old address.
  EXPECT_EQ(grow_block(&list, block, 4), nullptr) << "not larger";
  EXPECT_EQ(grow_block(&list, block, 2), nullptr);
  uint64_t before = bytes_in_use();
  auto* grown = static_cast<uint8_t*>(grow_block(&list, block, 4096, true));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[0], 7);
  EXPECT_EQ(grown[4095], 0);
  EXPECT_EQ(block_size(&list, grown), 4096u);
  // Only the added data counts, 4096 - 4 = 4092, since the block still has one header.
  EXPECT_EQ(bytes_in_use(), before + 4092);
  EXPECT_EQ(static_cast<void*>(list.first + 1), grown);
  // Growing may move the block, so the links of its neighbours must lead to the new place in both
  // directions.
  EXPECT_EQ(static_cast<void*>(list.first->next + 1), older);
  EXPECT_EQ(list.first->next->previous, list.first);
  void* plain = allocate_untracked(3);
  void* plain_grown = grow_block(nullptr, plain, 30);
  ASSERT_NE(plain_grown, nullptr);
  EXPECT_EQ(block_size(nullptr, plain_grown), 30u);
  free_untracked(plain_grown);
  release_owner_list(&list);
}

TEST_F(TrackedMemory, AllocMemFlagsAndLimit) {
  void* p = nullptr;
  // The values 5, 9 and 13 are the accepted flags 4, 8 and 12 with the lowest bit set, and each
  // gives 181.
  EXPECT_EQ(CBL_ALLOC_MEM(&p, 16, 5), 181);
  EXPECT_EQ(CBL_ALLOC_MEM(&p, 16, 9), 181);
  EXPECT_EQ(CBL_ALLOC_MEM(&p, 16, 13), 181);
  void* held = nullptr;
  ASSERT_EQ(CBL_ALLOC_MEM(&held, 4000, 0), 0);
  // The limit leaves 3000 bytes beyond what is in use, so another 4000 fail with 157 until the
  // held block is freed.
  set_memory_limit(static_cast<uint32_t>(bytes_in_use() + 3000));
  void* refused = nullptr;
  EXPECT_EQ(CBL_ALLOC_MEM(&refused, 4000, 0), 157);
  EXPECT_EQ(CBL_FREE_MEM(held), 0);
  ASSERT_EQ(CBL_ALLOC_MEM(&refused, 4000, 0), 0) << "succeeds after the free";
  EXPECT_EQ(CBL_FREE_MEM(refused), 0);
}

TEST_F(TrackedMemory, AllocMemOwnerListsWithoutACurrentProgram) {
  // No program is active: flags 0 and 4 give the run unit's list, 8 and
  // 12 the process-wide list.
  EXPECT_EQ(owner_list_for(0), owner_list_for(4));
  EXPECT_EQ(owner_list_for(8), owner_list_for(12));
  EXPECT_NE(owner_list_for(0), owner_list_for(8));
  uint64_t before = bytes_in_use();
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(CBL_ALLOC_MEM(&a, 10, 4), 0);
  ASSERT_EQ(CBL_ALLOC_MEM(&b, 10, 12), 0);
  // The second block went to the process-wide list, so the first one still heads this list.
  OwnerList* run_unit = owner_list_for(4);
  EXPECT_EQ(static_cast<void*>(run_unit->first + 1), static_cast<uint8_t*>(a) - 4)
      << "the owner word sits in front of the caller's data";
  EXPECT_EQ(CBL_FREE_MEM(a), 0);
  EXPECT_EQ(CBL_FREE_MEM(b), 0);
  EXPECT_EQ(bytes_in_use(), before);
}

std::vector<void*> g_released;
// Keeps the address without reading the memory behind it, so the case can compare it with what the
// caller was given, not with the block's start in front of the owner word.
void note_release(void* address) { g_released.push_back(address); }

TEST_F(TrackedMemory, ReleaseRoutinesSeeTheCallersAddress) {
  g_released.clear();
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(alloc_mem(&a, 8, 4, note_release), 0);
  ASSERT_EQ(alloc_mem(&b, 8, 4, note_release), 0);
  CBL_FREE_MEM(a);
  EXPECT_EQ(g_released, (std::vector<void*>{a}));
  // Only the block still allocated is reported here. The one freed above has left its list, so its
  // routine does not run a second time.
  release_all_memory();
  EXPECT_EQ(g_released, (std::vector<void*>{a, b}));
}

}  // namespace
