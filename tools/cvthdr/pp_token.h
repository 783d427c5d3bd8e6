// The preprocessor's token lists: one logical line, a macro body or an
// expression, each token its class (TokenClass), its text and, once
// converted, its 32-bit value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

struct PpToken {
  uint8_t token_class = kTokenOther;
  std::string text;
  uint64_t value = 0;  // class kTokenValue
  bool wide = false;   // a 64-bit constant
};

using TokenList = std::vector<PpToken>;

// The current token of the tokenizer as a list token.
PpToken current_token(Context& cx);

// Reads the rest of the current line from the tokenizer (the token after
// the current one up to, not including, the line end); the line end or the
// end of input is current afterwards.
TokenList rest_of_line(Context& cx);

inline bool is_token(const PpToken& t, const char* text) { return t.text == text; }

}  // namespace qx::cvthdr
