// The external programs "c_typedefs" that hold everything after the
// prologue: a new block before a type after a function entry, and one
// block per run of functions of one calling convention.
#pragma once

#include <cstdint>

namespace qx::cvthdr {

// Before a constant entry or a type definition.
void block_before_definition();

// Before a function declaration of convention `code` (0-8).
void block_before_function(uint8_t code);

// Puts the block state back to the prologue's (open, no entry).
void reset_blocks();

}  // namespace qx::cvthdr
