#include "tools/cvthdr/char_filter.h"

#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

namespace {

// The character a trigraph "??x" stands for, or 0.
uint8_t trigraph(uint8_t x) {
  switch (x) {
    case '(': return '[';
    case '/': return '\\';
    case ')': return ']';
    case '\'': return '^';
    case '<': return '{';
    case '!': return '|';
    case '>': return '}';
    case '-': return '~';
    case '=': return '#';
    default: return 0;
  }
}

uint8_t deliver(uint8_t c) {
  g.filter.previous = c;
  return c;
}

// The end-of-input sequence after what was delivered last.
uint8_t end_sequence() {
  uint8_t previous = g.filter.previous;
  if (previous == '\n') return deliver(kEndOfInput);
  take_back(kEndOfInput);
  take_back('\n');
  if (previous == ' ') return filtered_char();
  return deliver(' ');
}

// Skips a block comment; false when the input ended inside it.
bool skip_block_comment() {
  uint8_t c = next_raw();
  for (;;) {
    if (c == kEndOfInput && at_end_of_input()) return false;
    if (c == '*') {
      c = next_raw();
      if (c == '/') return true;
      continue;
    }
    c = next_raw();
  }
}

// Skips a line comment up to its line end, which is returned (or the
// end-of-input character).
uint8_t skip_line_comment() {
  for (;;) {
    uint8_t c = next_raw();
    if (c == '\n' || (c == kEndOfInput && at_end_of_input())) return c;
  }
}

}  // namespace

uint8_t filtered_char_slow() {
  Filter& f = g.filter;
  for (;;) {
    uint8_t c = next_raw();
    // 1. Backslash: line splices and escaped quotes.
    if (c == '\\') {
      uint8_t n = next_raw();
      if (n == '\n') continue;
      if (n == '\r') {
        uint8_t n2 = next_raw();
        if (n2 == '\n') continue;
        take_back(n2);
      } else if (f.previous != '\\' && n == '"' && f.string_state == kInString) {
        f.string_state = kEscapedDoubleQuote;
      } else if (f.previous != '\\' && n == '\'' && f.string_state == kInCharacter) {
        f.string_state = kEscapedSingleQuote;
      }
      take_back(n);
      return deliver(c);
    }
    // 2. Characters above "?".
    if (c > '?') return deliver(c);
    // 3. Trigraphs.
    if (c == '?') {
      uint8_t n = next_raw();
      if (n == '?') {
        uint8_t n2 = next_raw();
        uint8_t t = trigraph(n2);
        if (t) {
          take_back(t);
          continue;
        }
        take_back(n2);
      }
      take_back(n);
      return deliver(c);
    }
    // 4. Quotes.
    if (c == '"') {
      if (f.string_state == kOutsideLiteral || f.string_state == kEscapedDoubleQuote) {
        f.string_state = kInString;
      } else if (f.string_state == kInString) {
        f.string_state = kOutsideLiteral;
      }
      return deliver(c);
    }
    if (c == '\'') {
      if (f.string_state == kOutsideLiteral || f.string_state == kEscapedSingleQuote) {
        f.string_state = kInCharacter;
      } else if (f.string_state == kInCharacter) {
        f.string_state = kOutsideLiteral;
      }
      return deliver(c);
    }
    if (f.string_state == kOutsideLiteral) {
      // 5. Comments.
      if (c == '/') {
        uint8_t n = next_raw();
        if (n == '*') {
          if (!skip_block_comment()) return end_sequence();
          c = ' ';
        } else if (n == '/') {
          c = skip_line_comment();
          if (c == kEndOfInput) return end_sequence();
        } else {
          take_back(n);
          return deliver(c);
        }
      }
      if (c > ' ') return deliver(c);
    } else {
      // 7. Inside a literal: a line end closes it.
      if (c >= ' ') return deliver(c);
      if (c == '\t' || c == '\v' || c == '\f') return deliver(' ');
      if (c == '\n') {
        f.string_state = kOutsideLiteral;
      } else if (c == kEndOfInput && at_end_of_input()) {
        f.string_state = kOutsideLiteral;
        return end_sequence();
      } else {
        continue;
      }
    }
    // 6. White space and control characters outside literals.
    if (c == '\t' || c == '\v' || c == '\f') c = ' ';
    if (c == '\r') {
      uint8_t n = next_raw();
      if (n != '\n') {
        take_back(n);
        continue;
      }
      c = '\n';
    }
    if (c == ' ') {
      if (f.previous == ' ' || f.previous == '\n') continue;
      return deliver(c);
    }
    if (c == '\n') {
      if (f.previous == '\n') continue;
      if (f.previous == ' ') return deliver(c);
      take_back('\n');
      return deliver(' ');
    }
    if (at_end_of_input()) return end_sequence();
  }
}

}  // namespace qx::cvthdr
