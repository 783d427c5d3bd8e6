#include "tools/cvthdr/pp_token.h"

#include "tools/cvthdr/tokenizer.h"

namespace qx::cvthdr {

PpToken current_token() {
  PpToken t;
  t.token_class = g.token.token_class;
  t.text.assign(reinterpret_cast<const char*>(g.token.text), g.token.length);
  return t;
}

TokenList rest_of_line() {
  TokenList line;
  line.reserve(16);
  for (;;) {
    next_token();
    uint8_t c = g.token.token_class;
    if (c == kTokenEndOfLine || c == kTokenEndOfInput || stopping()) break;
    line.push_back(current_token());
  }
  return line;
}

}  // namespace qx::cvthdr
