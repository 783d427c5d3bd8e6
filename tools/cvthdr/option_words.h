// The command-line text being scanned, and the argument words of options.
#pragma once

#include <string>

namespace qx::cvthdr {

struct Scan {
  const char* text;  // the command line (or a continuation line)
  int length;        // 1000
  int position;      // 0-based
  bool at_end() const { return position >= length; }
  char current() const { return at_end() ? ' ' : text[position]; }
};

// Skips spaces.
void skip_spaces(Scan* scan);

// An argument word from the current character: a double-quoted word runs
// to the next double quote and a single-quoted one to the next single
// quote (both quotes kept); a word that begins with a digit runs to the
// next space; any other to the next space or "=". At most 100 characters
// are kept.
std::string argument_word(Scan* scan);

// Reads a number word (decimal, octal with a leading 0, hexadecimal with
// 0x) with the converter's number conversion.
uint32_t number_word(Scan* scan);

}  // namespace qx::cvthdr
