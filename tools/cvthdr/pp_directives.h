// The preprocessor's directives: conditional compilation, include, define
// and undefine, the pack pragma and the error line; and its installation
// into the driver's pipeline.
#pragma once

#include <cstdint>

#include "tools/cvthdr/pp_token.h"

namespace qx::cvthdr {

constexpr int kPackStackDepth = 30;

// Handles the current directive token (the main loop drops the rest of its
// line afterwards). No comment line is left pending afterwards.
void handle_directive();

// True while conditional compilation drops lines.
bool skipping();

// Nesting depth of the open conditional groups.
int conditional_depth();

// The value of a condition line: "defined" resolved, macros expanded,
// operands converted; unbalanced parentheses give message 69 and false.
bool condition_value(TokenList line);

// The current pack value (0 = the table of the command line) and the
// number of saved values.
int pack_value();
int pack_saved_count();

// Puts the conditional state, the pack state and the macro table back to
// their start (the start of a run).
void reset_preprocessor();

// Fills in the preprocessor's entries of the driver's pipeline and resets
// its state.
void install_preprocessor();

}  // namespace qx::cvthdr
