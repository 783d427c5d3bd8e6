// The external programs "c_typedefs" that hold everything after the
// prologue: a new block before a type after a function entry, and one
// block per run of functions of one calling convention.
#pragma once

#include <cstdint>

namespace qx::cvthdr {

struct Context;

// What the open program block declared.
struct Blocks {
  bool has_entry = false;
  bool function_declared = false;
  uint8_t convention = 0;
};

// Before a constant entry or a type definition.
void block_before_definition(Context& cx);

// Before a function declaration of convention `code` (0-8).
void block_before_function(Context& cx, uint8_t code);

}  // namespace qx::cvthdr
