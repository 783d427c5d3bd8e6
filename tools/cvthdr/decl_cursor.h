// The declaration parser's position in the buffer of one declaration.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr::parse {

// The parser's position in the buffer of one declaration.
struct Cursor {
  const std::vector<DeclToken>* tokens;
  size_t at = 0;
  bool past_end_reported = false;
  const DeclToken* peek(size_t ahead = 0) const {
    return at + ahead < tokens->size() ? &(*tokens)[at + ahead] : nullptr;
  }
  bool at_end() const { return at >= tokens->size(); }
  bool is(const char* text, size_t ahead = 0) const {
    const DeclToken* t = peek(ahead);
    // The first character decides most of these tests without a compare.
    return t && t->cls != kTokenKeyword && t->cls != kTokenName && t->cls != kTokenValue &&
           !t->text.empty() && t->text[0] == text[0] && t->text == text;
  }
  bool keyword(uint8_t code, size_t ahead = 0) const {
    const DeclToken* t = peek(ahead);
    return t && t->cls == kTokenKeyword && t->code == code;
  }
  bool name(size_t ahead = 0) const {
    const DeclToken* t = peek(ahead);
    return t && t->cls == kTokenName;
  }
};

}  // namespace qx::cvthdr::parse
