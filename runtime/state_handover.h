// State handed from a parent run-time process to a child.
//
// Providers register under a 4-byte identifier with a size routine, a data
// routine and a receiver. The block that travels is: 4 bytes (the mapping's
// own handle), then records of identifier (4), length (4: data size plus 8)
// and data, each starting at the previous one's start plus its length
// rounded up to even, ended by identifier 0 and length 0. All native
// little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx::rt {

struct HandoverProvider {
  uint32_t id;
  uint32_t (*size)();                               // bytes of data to hand over, 0 for none
  void (*fill)(uint8_t* data, uint32_t size);       // writes them
  void (*receive)(const uint8_t* data, uint32_t length);  // length field: size plus 8
};

void register_handover_provider(const HandoverProvider& provider);

// Registers the run-time's own provider (identifier 2: the 100-byte switch
// block, which the child copies over its own). Start-up does this once.
void register_switch_block_provider();

// The block the providers would hand over now; empty when none has data.
// (No program of this system starts a child run-time, so nothing calls it
// outside tests.)
std::vector<uint8_t> build_handover_block();

// Hands each record of `block` (of `size` bytes) to the receiver registered
// under its identifier. Records that run past the end stop the walk.
void deliver_handover_block(const uint8_t* block, size_t size);

// Where the receiving initialiser finds the parent's block: set by the
// module that owns the run-unit table. Returns false when there is none.
using HandoverSource = bool (*)(std::vector<uint8_t>* block);
void set_handover_source(HandoverSource source);

}  // namespace qx::rt
