// Number and character conversion: the binary value of a number token or
// a character constant, and the form of the literal it was written in.
#pragma once

#include <cstdint>
#include <string>

#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

struct NumberValue {
  uint32_t value;    // the low 32 bits
  uint8_t form;      // LiteralForm
  bool floating;     // a "." or "e" made it a floating constant
  bool too_long;     // the value does not fit in 64 bits
  std::string text;  // the text that was read (suffixes removed)
  uint64_t value64 = 0;  // the whole value
  bool wide = false;     // a 64-bit constant: an "ll" or "i64" suffix, or a value past 32 bits
};

// Reads a number written in lower case: its suffixes go (up to three of
// "u" and "l" in any order, or "i64", "i32", "i16", "i8" with or without a
// "u" before them); "0x" reads base 16 from the third character, a leading
// "0" base 8, anything else base 10, and a trailing "f" goes unless the
// base is 16. Digits add (c - '0'), letters (c - 87), in 64-bit arithmetic
// without checking them against the base. A "." or an "e" outside base 16
// makes it a floating constant and stops the reading.
NumberValue convert_number(const std::string& text);

// The value of a character constant (its quotes included, escapes
// resolved, an optional leading "L"): one character its code; 2 to 4
// characters packed big-endian (the first most significant); more, the
// first four; none, 0.
uint32_t character_value(const uint8_t* text, int length);

// Converts the current token in place: a number or a character constant
// becomes a class-15 token with its 8-byte value in the machine's order
// and its width marker after it
// (message 64 with the text when the number is too long; the wrapped value
// still counts), a floating number becomes class 16 with its text kept,
// any other token becomes the value 0. The literal's form is recorded.
void convert_current_token(Context& cx);

// The value held by a class-15 token (its low 32 bits), its whole value,
// and whether it is a 64-bit constant.
uint32_t token_value(Context& cx);
uint64_t token_value64(Context& cx);
bool token_wide(Context& cx);

}  // namespace qx::cvthdr
