// The preprocessor's directives: conditional compilation, include, define
// and undefine, the pack pragma and the error line.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/cvthdr/pp_token.h"

namespace qx::cvthdr {

struct Context;

constexpr int kPackStackDepth = 30;

// Group states.
constexpr uint8_t kBranchTaken = 0;
constexpr uint8_t kNoBranchYet = 1;
constexpr uint8_t kElifTaken = 2;

// The open conditional groups.
struct Conditionals {
  int depth = 0;
  std::vector<uint8_t> state = std::vector<uint8_t>(1, kBranchTaken);  // by depth
  bool skipping = false;
  int skip_depth = 0;
};

// The "#pragma pack" value and its saved values.
struct PackState {
  int value = 0;
  int saved[kPackStackDepth] = {};
  int count = 0;
};

// Handles the current directive token (the main loop drops the rest of its
// line afterwards). No comment line is left pending afterwards.
void handle_directive(Context& cx);

// True while conditional compilation drops lines.
bool skipping(Context& cx);

// Nesting depth of the open conditional groups.
int conditional_depth(Context& cx);

// The value of a condition line: "defined" resolved, macros expanded,
// operands converted; unbalanced parentheses give message 69 and false.
bool condition_value(Context& cx, TokenList line);

// The current pack value (0 = the table of the command line) and the
// number of saved values.
int pack_value(Context& cx);
int pack_saved_count(Context& cx);

// Puts the conditional state, the pack state, the macro table and what is
// known of included files back to their start.
void reset_preprocessor(Context& cx);

}  // namespace qx::cvthdr
