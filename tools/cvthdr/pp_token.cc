/*
 * Copies tokens out of the tokenizer's one current-token slot, which the next read overwrites,
 * into lists that own their text. A stop ends a line just as its end does.
 */
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/pp_token.h"
#include "tools/cvthdr/tokenizer.h"

namespace qx::cvthdr {

PpToken current_token(Context& cx) {
  PpToken t;
  t.token_class = cx.token.token_class;
  t.text.assign(reinterpret_cast<const char*>(cx.token.text), cx.token.length);
  return t;
}

TokenList rest_of_line(Context& cx) {
  TokenList line;
  line.reserve(16);
  for (;;) {
    next_token(cx);
    uint8_t c = cx.token.token_class;
    if (c == kTokenEndOfLine || c == kTokenEndOfInput || stopping(cx)) break;
    line.push_back(current_token(cx));
  }
  return line;
}

}  // namespace qx::cvthdr
