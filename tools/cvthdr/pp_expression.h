// Constant expressions: 32-bit signed arithmetic with wrap-around over a
// list of converted tokens (values, operators, parentheses, "sizeof" and
// type words). Never undefined behaviour: division by zero, the overflow
// of the smallest value divided by -1 and every shift count have fixed
// results.
#pragma once

#include <cstdint>

#include "tools/cvthdr/pp_token.h"

namespace qx::cvthdr {

struct Context;

// Converts every number, identifier, string and character token of `line`
// to a value token and drops white space. With `keep_type_words`,
// "sizeof", the words that start a type name and the tag after struct,
// union or enum stay identifiers; every other identifier counts as 0. A number of more
// than 10 characters gives message 64; a floating number stays a class-16
// token.
void convert_operands(Context& cx, TokenList& line, bool keep_type_words);

// The position of the ")" that closes a group whose first token is at
// `from` (after its "("), or std::string::npos.
size_t closing_parenthesis(const TokenList& line, size_t from);

// True when the parentheses of `line` balance.
bool parentheses_balance(const TokenList& line);

// The value of the expression in `line` (space tokens already dropped).
// Priorities from 11 (unary "!", "-", "~") down to 1 ("||"); unary "+",
// "&", "*", "++", "--" skipped; "sizeof" of a parenthesised type name or
// of an operand; casts, member selections, subscripts and call argument
// lists skipped; "c ? a : b" has the value of c. A floating operand gives
// message 59 and counts as 0; an expression longer than kExpressionBytes
// gives message 60 and the value 0.
int32_t evaluate_expression(Context& cx, const TokenList& line);

// The same value with 64-bit constants kept whole: operations take 32 bits
// unless an operand is a 64-bit constant (an "ll" or "i64" suffix, a value
// past 32 bits, or a cast to an eight-byte integer type), as C widens int
// to long long; a 32-bit result is given sign-extended.
int64_t evaluate_wide_expression(Context& cx, const TokenList& line);

// An expression of more than this many bytes of tokens (a class byte, a
// length byte and the text, or the 4-byte value) gives message 60 and the
// value 0.
constexpr int kExpressionBytes = 1 << 16;

// The size of the type named by `words` (a type name for sizeof and casts:
// specifiers and an abstract declarator, as the declaration parser reads
// them), or -1 when they name no type.
int type_name_size(Context& cx, const TokenList& words);

// True for a word that can start a type name: a basic type word, const,
// volatile, struct, union, enum, or a typedef name.
bool starts_type_name(Context& cx, const std::string& word);

}  // namespace qx::cvthdr
