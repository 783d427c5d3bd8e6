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

// Processes one collected declaration of collector state `state`.
void process_declaration(uint8_t state, const std::vector<DeclToken>& tokens);

// The size of the type that a type name for sizeof or a cast names
// (specifiers and an abstract declarator), -1 when the words are no type
// name.
int type_name_size_of(const TokenList& words);

// The value of an enumerator defined so far (C spelling), or false.
bool enumerator_value(const std::string& name, int32_t* value);

// Forgets the enumerators (the start of a run).
void reset_parser();

}  // namespace qx::cvthdr
