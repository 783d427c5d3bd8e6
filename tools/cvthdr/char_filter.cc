/*
 * Turns raw source characters into a simpler stream: splices vanish, trigraphs are replaced,
 * comments become a blank, and runs of white space shrink. Characters read too far go back through
 * take_back and are read again, the last one returned coming first. Two pieces of state carry over
 * between calls: the character delivered last, which decides what white space is dropped, and the
 * literal state, which switches comment handling off inside quotes.
 */
#include "tools/cvthdr/char_filter.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/reader.h"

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

// Results must leave through here, because the white space and escape rules depend on `previous`
// being up to date.
uint8_t deliver(Context& cx, uint8_t c) {
  cx.filter.previous = c;
  return c;
}

// The end-of-input sequence after what was delivered last.
uint8_t end_sequence(Context& cx) {
  uint8_t previous = cx.filter.previous;
  // The input is made to end with a blank, a line end and the end character. After a line end only
  // the last is still due; otherwise the other two are put back in reverse order.
  if (previous == '\n') return deliver(cx, kEndOfInput);
  take_back(cx, kEndOfInput);
  take_back(cx, '\n');
  if (previous == ' ') return filtered_char(cx);
  return deliver(cx, ' ');
}

// Skips a block comment; false when the input ended inside it.
bool skip_block_comment(Context& cx) {
  uint8_t c = next_raw(cx);
  for (;;) {
    // The end character can also occur as ordinary data, so it counts only when the reader
    // confirms the end.
    if (c == kEndOfInput && at_end_of_input(cx)) return false;
    if (c == '*') {
      c = next_raw(cx);
      if (c == '/') return true;
      continue;
    }
    c = next_raw(cx);
  }
}

// Skips a line comment up to its line end, which is returned (or the
// end-of-input character).
uint8_t skip_line_comment(Context& cx) {
  for (;;) {
    uint8_t c = next_raw(cx);
    if (c == '\n' || (c == kEndOfInput && at_end_of_input(cx))) return c;
  }
}

}  // namespace

uint8_t filtered_char_slow(Context& cx) {
  Filter& f = cx.filter;
  for (;;) {
    uint8_t c = next_raw(cx);
    // 1. Backslash: line splices and escaped quotes.
    if (c == '\\') {
      uint8_t n = next_raw(cx);
      if (n == '\n') continue;
      if (n == '\r') {
        uint8_t n2 = next_raw(cx);
        if (n2 == '\n') continue;
        take_back(cx, n2);
      } else if (f.previous != '\\' && n == '"' && f.string_state == kInString) {
        f.string_state = kEscapedDoubleQuote;
      } else if (f.previous != '\\' && n == '\'' && f.string_state == kInCharacter) {
        f.string_state = kEscapedSingleQuote;
      }
      take_back(cx, n);
      return deliver(cx, c);
    }
    // 2. Characters above "?".
    if (c > '?') return deliver(cx, c);
    // 3. Trigraphs.
    if (c == '?') {
      uint8_t n = next_raw(cx);
      if (n == '?') {
        uint8_t n2 = next_raw(cx);
        uint8_t t = trigraph(n2);
        if (t) {
          take_back(cx, t);
          continue;
        }
        take_back(cx, n2);
      }
      // Put back after `n2`, so the two are read again in their original order.
      take_back(cx, n);
      return deliver(cx, c);
    }
    // 4. Quotes.
    if (c == '"') {
      if (f.string_state == kOutsideLiteral || f.string_state == kEscapedDoubleQuote) {
        f.string_state = kInString;
      } else if (f.string_state == kInString) {
        f.string_state = kOutsideLiteral;
      }
      return deliver(cx, c);
    }
    if (c == '\'') {
      if (f.string_state == kOutsideLiteral || f.string_state == kEscapedSingleQuote) {
        f.string_state = kInCharacter;
      } else if (f.string_state == kInCharacter) {
        f.string_state = kOutsideLiteral;
      }
      return deliver(cx, c);
    }
    if (f.string_state == kOutsideLiteral) {
      // 5. Comments.
      if (c == '/') {
        uint8_t n = next_raw(cx);
        if (n == '*') {
          if (!skip_block_comment(cx)) return end_sequence(cx);
          // The blank goes through the white space rules below and disappears next to another
          // blank or at the start of a line.
          c = ' ';
        } else if (n == '/') {
          c = skip_line_comment(cx);
          if (c == kEndOfInput) return end_sequence(cx);
        } else {
          take_back(cx, n);
          return deliver(cx, c);
        }
      }
      if (c > ' ') return deliver(cx, c);
    } else {
      // 7. Inside a literal: a line end closes it.
      if (c >= ' ') return deliver(cx, c);
      if (c == '\t' || c == '\v' || c == '\f') return deliver(cx, ' ');
      if (c == '\n') {
        f.string_state = kOutsideLiteral;
      } else if (c == kEndOfInput && at_end_of_input(cx)) {
        f.string_state = kOutsideLiteral;
        return end_sequence(cx);
      } else {
        // Other control characters inside a literal are dropped.
        continue;
      }
    }
    // 6. White space and control characters outside literals.
    if (c == '\t' || c == '\v' || c == '\f') c = ' ';
    if (c == '\r') {
      uint8_t n = next_raw(cx);
      if (n != '\n') {
        take_back(cx, n);
        // A CR without LF is dropped.
        continue;
      }
      c = '\n';
    }
    if (c == ' ') {
      if (f.previous == ' ' || f.previous == '\n') continue;
      return deliver(cx, c);
    }
    if (c == '\n') {
      // Empty lines are dropped, and a line end is delivered with one blank before it: "a", tab,
      // two line ends, blank, "b" comes out as "a", blank, line end, "b".
      if (f.previous == '\n') continue;
      if (f.previous == ' ') return deliver(cx, c);
      take_back(cx, '\n');
      return deliver(cx, ' ');
    }
    if (at_end_of_input(cx)) return end_sequence(cx);
  }
}

}  // namespace qx::cvthdr
