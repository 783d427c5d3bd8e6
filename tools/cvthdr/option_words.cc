/*
 * Cuts argument words and numbers out of command-line text, moving the caller's Scan past what it
 * reads.
 */
#include "tools/cvthdr/option_words.h"

#include <cstdint>

#include "tools/cvthdr/number_conversion.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

void skip_spaces(Scan* scan) {
  while (!scan->at_end() && scan->current() == ' ') ++scan->position;
}

std::string argument_word(Scan* scan) {
  std::string word;
  auto keep = [&](char c) {
    // Characters past kNameLength are dropped but still consumed, so the scan ends up after the
    // whole word.
    if (static_cast<int>(word.size()) < kNameLength) word.push_back(c);
  };
  char first = scan->current();
  if (scan->at_end()) return word;
  if (first == '"' || first == '\'') {
    keep(first);
    ++scan->position;
    while (!scan->at_end() && scan->current() != first) keep(scan->text[scan->position++]);
    if (!scan->at_end()) keep(scan->text[scan->position++]);
    return word;
  }
  bool digit = first >= '0' && first <= '9';
  while (!scan->at_end() && scan->current() != ' ' && (digit || scan->current() != '='))
    keep(scan->text[scan->position++]);
  return word;
}

uint32_t number_word(Scan* scan) {
  std::string word = argument_word(scan);
  // convert_number recognises prefixes, digits and suffixes in lower case, so "0X1F" becomes
  // "0x1f" and gives 31.
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return convert_number(word).value;
}

}  // namespace qx::cvthdr
