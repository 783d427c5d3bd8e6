/*
 * Builds a handover block from registered providers, delivers it again and checks what the
 * receivers get. Each provider supplies an id, a size, a fill function and a receiver. The second
 * test delivers blocks whose lengths do not add up.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/state_handover.h"
#include "runtime/switches.h"

namespace {

std::vector<uint8_t> g_received;
uint32_t g_received_length = 0;

uint32_t odd_size() { return 3; }
void odd_fill(uint8_t* data, uint32_t size) { std::memset(data, 0xAB, size); }
void odd_receive(const uint8_t* data, uint32_t length) {
  // The length counts the 8-byte record header, but data points past it, so 3 bytes of data arrive
  // with length 11.
  g_received.assign(data, data + length - 8);
  g_received_length = length;
}

TEST(StateHandover, BlockRoundTripsThroughTheReceivers) {
  qx::rt::register_switch_block_provider();
  qx::rt::register_handover_provider({77, odd_size, odd_fill, odd_receive});
  qx::rt::SwitchBlock saved = qx::rt::switches();
  qx::rt::switches().upper['K' - 'A'] = 0x10;

  std::vector<uint8_t> block = qx::rt::build_handover_block();
  // Handle word, then the records; a record of odd length is padded to even.
  ASSERT_GE(block.size(), 4u + 108u + 12u + 8u);
  // The first record follows the 4-byte handle word, with its id at offset 4 and its length at
  // offset 8.
  uint32_t id, len;
  std::memcpy(&id, block.data() + 4, 4);
  std::memcpy(&len, block.data() + 8, 4);
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(len, 108u);

  // Cleared so that the check after delivery can pass only if the receiver writes the switches
  // back.
  qx::rt::switches().upper['K' - 'A'] = 0;
  qx::rt::deliver_handover_block(block.data(), block.size());
  EXPECT_EQ(qx::rt::switches().upper['K' - 'A'], 0x10) << "the parent's switches win";
  EXPECT_EQ(g_received, std::vector<uint8_t>(3, 0xAB));
  EXPECT_EQ(g_received_length, 11u);
  qx::rt::switches() = saved;
}

TEST(StateHandover, TruncatedOrCorruptBlocksAreNotReadPastTheirEnd) {
  std::vector<uint8_t> block(4 + 8, 0);
  // The record claims 4000 bytes although the block ends right after its header.
  uint32_t id = 77, len = 4000;
  std::memcpy(block.data() + 4, &id, 4);
  std::memcpy(block.data() + 8, &len, 4);
  g_received.clear();
  qx::rt::deliver_handover_block(block.data(), block.size());
  EXPECT_TRUE(g_received.empty());
  // Two bytes are too few even for the handle word.
  qx::rt::deliver_handover_block(block.data(), 2);
  EXPECT_TRUE(g_received.empty());
}

}  // namespace
