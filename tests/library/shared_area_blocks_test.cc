// The shared area's blocks, free list, name directory and process records,
// on plain memory.
#include "library/shared_area_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qx::lib::SharedAreaView;

constexpr uint32_t kSize = 8192;

class SharedBlocks : public ::testing::Test {
 protected:
  // The memory is filled with 0xCC first, so a zero found in the header afterwards was written by
  // format and was not there by chance.
  SharedBlocks() : memory_(kSize, 0xCC), area_(memory_.data(), kSize) { area_.format(); }
  // Reads a 32-bit word at a byte offset from the start of the area. Copying avoids any demand on
  // the alignment of the address.
  uint32_t word(uint32_t offset) const {
    uint32_t v;
    std::memcpy(&v, memory_.data() + offset, 4);
    return v;
  }
  // Must stay declared before area_, because members are built in this order and area_ is given
  // the address of this buffer.
  std::vector<uint8_t> memory_;
  SharedAreaView area_;
};

TEST_F(SharedBlocks, FreshAreaIsOneFreeBlock) {
  for (uint32_t i = 0; i < 108; ++i) {
    // Bytes 8 to 15 hold the free list and the size, which are not zero and are checked below.
    if (i < 8 || i >= 16) {
      EXPECT_EQ(memory_[i], 0) << "header byte " << i;
    }
  }
  EXPECT_EQ(word(8), 108u) << "the free list starts with the one block";
  EXPECT_EQ(word(12), kSize) << "the size is recorded";
  // A block header starts with a two-byte mark, low byte first: 0xDEAD for a free block and 0xBABE
  // for one in use. The block's size stands four bytes into the header. The first block has 8192 -
  // 124 = 8068 bytes, since 108 bytes of area header and 16 of block header come before its data.
  EXPECT_EQ(memory_[108] | memory_[109] << 8, 0xDEAD);
  EXPECT_EQ(word(112), kSize - 124);
}

TEST_F(SharedBlocks, TenBytesTakeATwelveByteBlockAndComeBackAtTheSameAddress) {
  uint32_t a = area_.allocate(10);
  // The address is that of the data, 108 + 16 = 124. The next header follows the 12 data bytes, at
  // 136.
  ASSERT_EQ(a, 124u);
  EXPECT_EQ(area_.block_size(a), 12u);
  EXPECT_EQ(memory_[108] | memory_[109] << 8, 0xBABE);
  EXPECT_EQ(word(8), 124u + 12) << "the remainder heads the free list";
  EXPECT_TRUE(area_.free(a));
  EXPECT_EQ(word(112), kSize - 124) << "freeing merged the block with the free rest";
  EXPECT_EQ(area_.allocate(10), a);
}

TEST_F(SharedBlocks, SizesAreRoundedAndSmallRemaindersAreNotSplit) {
  struct Case {
    uint32_t request, block;
  };
  // Sizes go up to the next multiple of 4, with 4 as the least: 5 becomes 8, and 0 still gets a
  // block.
  for (const Case& c : std::vector<Case>{{1, 4}, {0, 4}, {4, 4}, {5, 8}, {100, 100}}) {
    uint32_t a = area_.allocate(c.request);
    ASSERT_NE(a, 0u) << c.request;
    EXPECT_EQ(area_.block_size(a), c.block) << c.request;
  }
  // A free block of 40 bytes in the middle: a request that leaves 28 bytes
  // splits it, one that leaves 24 takes it whole.
  uint32_t forty = area_.allocate(40);
  // Without a block in use behind it, the freed 40 bytes would merge with the free rest of the
  // area and the sizes below would not come out.
  uint32_t guard = area_.allocate(4);
  ASSERT_TRUE(area_.free(forty));
  uint32_t split = area_.allocate(12);
  EXPECT_EQ(split, forty);
  EXPECT_EQ(area_.block_size(split), 12u) << "remainder 28 > 26: split";
  // The 12 bytes have to join their 28-byte remainder again, 16 of header and 12 of data, to give
  // back the 40 bytes the next request takes whole.
  ASSERT_TRUE(area_.free(split));
  uint32_t whole = area_.allocate(16);
  EXPECT_EQ(whole, forty);
  EXPECT_EQ(area_.block_size(whole), 40u) << "remainder 24: the whole block";
  EXPECT_TRUE(area_.free(guard));
}

TEST_F(SharedBlocks, ExhaustionThenMergingAdjacentFreeBlocks) {
  std::vector<uint32_t> blocks;
  for (uint32_t a; (a = area_.allocate(1000)) != 0;) blocks.push_back(a);
  // Each block takes 1016 bytes with its header. The area has 8192 - 108 = 8084 to give: seven
  // blocks use 7112, and the 972 left are too few for an eighth.
  ASSERT_EQ(blocks.size(), 7u) << "8192 bytes hold seven blocks of 1000 and their headers";
  EXPECT_EQ(area_.allocate(1000), 0u) << "157 territory: nothing large enough";
  // Free in ascending order: each freed block is followed by one in use, so
  // nothing merges at free time; the next large request merges them.
  for (uint32_t a : blocks) ASSERT_TRUE(area_.free(a));
  // No single freed block holds 5000 bytes, so this can succeed only by joining neighbours. The
  // result starts where the first block did.
  uint32_t big = area_.allocate(5000);
  EXPECT_EQ(big, 124u) << "adjacent free blocks were merged in one pass";
}

TEST_F(SharedBlocks, FreeRefusesWhatIsNotABlockInUse) {
  uint32_t a = area_.allocate(10);
  EXPECT_FALSE(area_.free(a + 4)) << "inside a block";
  EXPECT_FALSE(area_.free(20)) << "in the header";
  EXPECT_FALSE(area_.free(kSize + 100)) << "outside the area";
  // The refused calls must have changed nothing, so the true address can still be freed, once.
  ASSERT_TRUE(area_.free(a));
  EXPECT_FALSE(area_.free(a)) << "twice";
}

TEST_F(SharedBlocks, NameDirectory) {
  uint32_t a = area_.allocate(8), b = area_.allocate(8);
  // The names are out of order, and middle is the start of middle2, so lookups must compare whole
  // names. The shorter midd is not found below.
  for (const char* name : {"middle", "alpha", "zulu", "beta", "middle2"})
    ASSERT_TRUE(area_.define_name(name, a)) << name;
  ASSERT_TRUE(area_.define_name("beta", b)) << "an existing name takes the new address";
  uint32_t got = 0;
  EXPECT_TRUE(area_.lookup_name("beta", &got));
  EXPECT_EQ(got, b);
  EXPECT_TRUE(area_.lookup_name("zulu", &got));
  EXPECT_EQ(got, a);
  EXPECT_FALSE(area_.lookup_name("Beta", &got)) << "names compare as text, case and all";
  EXPECT_FALSE(area_.lookup_name("midd", &got));
  // An address of 0 is a valid value: the result of the lookup tells whether the name exists, not
  // the address.
  ASSERT_TRUE(area_.define_name("none", 0));
  EXPECT_TRUE(area_.lookup_name("none", &got));
  EXPECT_EQ(got, 0u);
  std::string longest(255, 'n'), too_long(256, 'n');
  EXPECT_TRUE(area_.define_name(longest.c_str(), a));
  EXPECT_FALSE(area_.define_name(too_long.c_str(), a));
  EXPECT_FALSE(area_.define_name("", a));
}

TEST_F(SharedBlocks, NamesFailWhenTheAreaIsFull) {
  // Taking the smallest blocks until none is left leaves no room for a name, because names are
  // kept in blocks of the same area.
  while (area_.allocate(4) != 0) {
  }
  EXPECT_FALSE(area_.define_name("late", 0));
  uint32_t got;
  EXPECT_FALSE(area_.lookup_name("late", &got));
}

TEST_F(SharedBlocks, ProcessRecords) {
  ASSERT_TRUE(area_.add_process(11, 0, 0));
  ASSERT_TRUE(area_.add_process(22, 0, 0));
  ASSERT_TRUE(area_.add_process(33, 0, 0));
  EXPECT_EQ(area_.process_count(), 3u);
  // The record added second goes first, then the last and the first one added, so removal is tried
  // at different places in the list.
  EXPECT_TRUE(area_.remove_process(22));
  EXPECT_FALSE(area_.remove_process(22));
  EXPECT_TRUE(area_.has_process(11));
  EXPECT_TRUE(area_.has_process(33));
  EXPECT_TRUE(area_.remove_process(33));
  EXPECT_TRUE(area_.remove_process(11));
  EXPECT_EQ(area_.process_count(), 0u);
  EXPECT_EQ(word(112), kSize - 124) << "their blocks went back";
}

TEST_F(SharedBlocks, CorruptLinksEndTheWalks) {
  uint32_t a = area_.allocate(16);
  ASSERT_TRUE(area_.define_name("x", a));
  // This offset lies far beyond the 8192 bytes of the area, so following it would read outside the
  // buffer. The walks must stop and report nothing found.
  uint32_t bad = 0x7FFFFFF0;
  std::memcpy(memory_.data() + 4, &bad, 4);  // the directory root
  std::memcpy(memory_.data() + 8, &bad, 4);  // the free list
  std::memcpy(memory_.data() + 0, &bad, 4);  // the process list
  uint32_t got;
  EXPECT_FALSE(area_.lookup_name("x", &got));
  EXPECT_EQ(area_.process_count(), 0u);
  EXPECT_NE(area_.allocate(16), 0u) << "the merge pass rebuilds the free list from the blocks";
  // Links to blocks too small for what they should hold are not followed.
  uint32_t tiny = area_.allocate(4);
  std::memcpy(memory_.data() + 4, &tiny, 4);
  std::memcpy(memory_.data() + 0, &tiny, 4);
  EXPECT_FALSE(area_.lookup_name("x", &got));
  EXPECT_EQ(area_.process_count(), 0u);
  EXPECT_FALSE(area_.remove_process(0));
}

}  // namespace
