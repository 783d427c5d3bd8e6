// The bridge between the declaration buffer and the preprocessor's
// expression evaluator: constant expressions of declarations (array
// bounds, bit-field widths, enumerator values) are evaluated as the
// preprocessor evaluates its own, and type names for sizeof and casts
// are read by the parser from preprocessor tokens.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/pp_token.h"

namespace qx::cvthdr {

struct Context;

// The tokens [from, to) of a declaration as an expression: values stay
// values, keywords and the names that start or finish a type name
// (typedef names, tags after struct, union or enum) stay identifiers, an
// enumerator name becomes its value and any other name 0.
TokenList expression_tokens(Context& cx, const std::vector<DeclToken>& tokens, size_t from,
                            size_t to, const std::unordered_map<std::string, int32_t>& enumerators);

// Preprocessor tokens as declaration tokens: identifiers become keyword or
// name tokens, numbers and character constants values.
std::vector<DeclToken> declaration_tokens(Context& cx, const TokenList& words);

}  // namespace qx::cvthdr
