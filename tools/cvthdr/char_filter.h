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

namespace qx::cvthdr {

// Literal states.
constexpr uint8_t kOutsideLiteral = 0;
constexpr uint8_t kInString = 1;
constexpr uint8_t kInCharacter = 2;
constexpr uint8_t kEscapedDoubleQuote = 3;
constexpr uint8_t kEscapedSingleQuote = 4;

// The next character after the filter.
uint8_t filtered_char();

}  // namespace qx::cvthdr
