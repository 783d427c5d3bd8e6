// The character filter: line splices, trigraphs, comments and white-space
// normalisation, with the state of string and character literals.
//
// What comes out of it: leading white space is gone, a run of white space
// is one space, every line with text ends in a space and a line feed,
// empty lines are gone, a comment is one space (a line comment keeps its
// line end), and the end of input comes as the end-of-input character
// after a line feed.
#pragma once

#include <cstdint>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/reader.h"

namespace qx::cvthdr {

// Literal states.
constexpr uint8_t kOutsideLiteral = 0;
constexpr uint8_t kInString = 1;
constexpr uint8_t kInCharacter = 2;
constexpr uint8_t kEscapedDoubleQuote = 3;
constexpr uint8_t kEscapedSingleQuote = 4;

// Characters that the filter passes on as they are in every state: those
// above a space but a backslash, "?", a quote and "/".
struct PlainCharacters {
  bool plain[256];
  constexpr PlainCharacters() : plain() {
    for (int c = ' ' + 1; c < 256; ++c) plain[c] = true;
    plain['\\'] = plain['?'] = plain['"'] = plain['\''] = plain['/'] = false;
  }
};
inline constexpr PlainCharacters kPlainCharacters{};

// filtered_char() out of line, every case.
uint8_t filtered_char_slow(Context& cx);

// The next character after the filter.
inline uint8_t filtered_char(Context& cx) {
  // Most characters are plain bytes of the buffer: no state to look at.
  if (raw_byte_ready(cx)) {
    uint8_t c = peek_raw_byte(cx);
    // A space after anything but a space or a line end is kept in every
    // state, so it is plain there too.
    if (kPlainCharacters.plain[c] ||
        (c == ' ' && cx.filter.previous != ' ' && cx.filter.previous != '\n')) {
      skip_raw_byte(cx);
      cx.filter.previous = c;
      return c;
    }
  }
  return filtered_char_slow(cx);
}

}  // namespace qx::cvthdr
