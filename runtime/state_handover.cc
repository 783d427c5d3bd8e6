/*
 * Collects blocks of state from registered providers into one byte block and, on the other side,
 * walks such a block and gives each record to the receivers with its identifier. Registration
 * fills the shared list that both directions loop over, so a provider has to be in it before the
 * block is built or delivered. The receiving initialiser does nothing until a source has been set
 * and returns true.
 */
#include "runtime/state_handover.h"

#include <cstring>

#include "runtime/registration.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

// A function-local static exists from its first use, so initialisers in other modules can register
// whatever the start-up order.
std::vector<HandoverProvider>& providers() {
  static std::vector<HandoverProvider> list;
  return list;
}

HandoverSource g_source = nullptr;

void put32(std::vector<uint8_t>* out, uint32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out->insert(out->end(), b, b + 4);
}

uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Provider 2: the switch block.
constexpr uint32_t kSwitchBlockId = 2;
uint32_t switch_block_size() { return sizeof(SwitchBlock); }
void switch_block_fill(uint8_t* data, uint32_t size) {
  std::memcpy(data, &switches(), size < sizeof(SwitchBlock) ? size : sizeof(SwitchBlock));
}
void switch_block_receive(const uint8_t* data, uint32_t length) {
  // The length counts the 8-byte header, so a 100-byte switch block arrives as 108; a shorter
  // record leaves the switches untouched.
  if (length >= 8 + sizeof(SwitchBlock)) std::memcpy(&switches(), data, sizeof(SwitchBlock));
}


void receive_from_parent() {
  std::vector<uint8_t> block;
  if (g_source && g_source(&block)) deliver_handover_block(block.data(), block.size());
}

QX_INITIALISER(register_switch_block_provider, 100000);
QX_INITIALISER(receive_from_parent, 100100);

}  // namespace

void register_handover_provider(const HandoverProvider& provider) {
  providers().push_back(provider);
}

std::vector<uint8_t> build_handover_block() {
  std::vector<uint8_t> block;
  bool any = false;
  put32(&block, 0);  // the mapping's handle, filled in by whoever maps it
  for (const HandoverProvider& p : providers()) {
    uint32_t size = p.size ? p.size() : 0;
    if (size == 0) continue;
    any = true;
    size_t start = block.size();
    put32(&block, p.id);
    put32(&block, size + 8);
    block.resize(start + 8 + size, 0);
    p.fill(block.data() + start + 8, size);
    // Keeps the next record on an even offset: 5 bytes of data give length 13 and take up 14
    // bytes.
    if ((size + 8) % 2) block.push_back(0);
  }
  if (!any) return {};
  put32(&block, 0);
  put32(&block, 0);
  return block;
}

void deliver_handover_block(const uint8_t* block, size_t size) {
  size_t at = 4;
  while (at + 8 <= size) {
    uint32_t id = get32(block + at);
    uint32_t length = get32(block + at + 4);
    if (id == 0 && length == 0) break;
    // A length under 8 could stall the walk, and the loop condition keeps size - at from wrapping.
    if (length < 8 || length > size - at) break;
    for (const HandoverProvider& p : providers())
      if (p.id == id && p.receive) p.receive(block + at + 8, length);
    at += (length + 1) & ~static_cast<size_t>(1);
  }
}

void register_switch_block_provider() {
  register_handover_provider(
      {kSwitchBlockId, switch_block_size, switch_block_fill, switch_block_receive});
}

void set_handover_source(HandoverSource source) { g_source = source; }

}  // namespace qx::rt
