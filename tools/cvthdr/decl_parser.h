// The declaration parser: specifiers, declarators, structures, unions and
// enumerations, typedefs, with the layout of every structure and union as
// the C compiler of the type table's target gives it.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/decl_model.h"
#include "tools/cvthdr/pp_token.h"

namespace qx::cvthdr {

struct Context;

// Processes one collected declaration of collector state `state`.
void process_declaration(Context& cx, uint8_t state, const std::vector<DeclToken>& tokens);

// The size of the type that a type name for sizeof or a cast names
// (specifiers and an abstract declarator), -1 when the words are no type
// name.
int type_name_size_of(Context& cx, const TokenList& words);

// Whether a name is a typedef name, or a structure, union or enumeration
// tag (for the preprocessor's type names and type-alias constants).
bool is_typedef_name(Context& cx, const std::string& name);
bool is_tag_name(Context& cx, const std::string& name);

// The value of an enumerator defined so far (C spelling), or false.
bool enumerator_value(Context& cx, const std::string& name, int32_t* value);

}  // namespace qx::cvthdr
