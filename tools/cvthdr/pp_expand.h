// Macro expansion of one logical line held as a token list.
#pragma once

#include "tools/cvthdr/pp_token.h"

namespace qx::cvthdr {

struct Context;

constexpr int kExpansionPasses = 6;
constexpr int kArgumentAreaLength = 1 << 16;  // bytes: class, length and text per token
constexpr int kJoinedStringLength = 400;
// A line that grows past this many tokens is left unexpanded (message 20).
constexpr int kExpandedLineTokens = 100000;

// Expands the macros of `line` in place: literal-valued macros become
// their token, empty ones go, kind 14 stays with message 65, object-like
// and function-like macros are replaced by their bodies (arguments, "#"
// and "##"); adjacent string literals are joined. The list is scanned
// again after a pass that expanded something, at most 6 passes. A line
// that would grow past kExpandedLineTokens is reported and left as it was.
// With `functions` off, function-like macros stay as they are.
void expand_line(Context& cx, TokenList& line, bool functions = true);

// Joins adjacent string literals (at most one space between them) into
// one literal of at most 400 characters; a leading "L" goes.
void join_strings(TokenList& line);

}  // namespace qx::cvthdr
