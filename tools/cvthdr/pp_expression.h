// Constant expressions: 32-bit signed arithmetic with wrap-around over a
// list of converted tokens (values, operators, parentheses, "sizeof" and
// type words). Never undefined behaviour: division by zero, the overflow
// of the smallest value divided by -1 and every shift count have fixed
// results.
#pragma once

#include <cstdint>

#include "tools/cvthdr/pp_token.h"

namespace qx::cvthdr {

// Converts every number, identifier, string and character token of `line`
// to a value token (identifiers that are no type word or "sizeof" count as
// 0 when `keep_type_words` is off) and drops white space. A number of more
// than 10 characters gives message 64; a floating number stays a class-16
// token.
void convert_operands(TokenList& line, bool keep_type_words);

// True when the parentheses of `line` balance.
bool parentheses_balance(const TokenList& line);

// The value of the expression in `line` (space tokens already dropped).
// Priorities from 11 (unary "!", "-", "~") down to 1 ("||"); unary "+",
// "&", "*", "++", "--" skipped; "sizeof" of a parenthesised type name or
// of an operand; casts, member selections, subscripts and call argument
// lists skipped; "c ? a : b" has the value of c. A floating operand gives
// message 59 and counts as 0.
int32_t evaluate_expression(const TokenList& line);

// The size of a basic C type written as words ("unsigned long", "char *",
// "double"), from the type table; 0 when the words are no basic type.
int type_words_size(const TokenList& words);

// True for the words that can start a basic type name.
bool is_type_word(const std::string& word);

}  // namespace qx::cvthdr
