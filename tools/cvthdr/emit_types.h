// Type definitions in the copy file: typedefs and tag definitions as
// level-01 items, with their members, fillers, tables and redefinitions,
// and enumerator constants.
#pragma once

#include <string>

#include "tools/cvthdr/decl_model.h"

namespace qx::cvthdr {

struct Context;

// The usage clause of an item ("usage int", "pic x(32)"), or "" for an
// item that is written as a group of its members.
std::string usage_clause(Context& cx, const TypeDesc& t);

// A typedef `c_name`, converted to `cobol_name`, of type `t`.
void emit_typedef(Context& cx, const std::string& c_name, const std::string& cobol_name,
                  const TypeDesc& t);

// The definition of a tagged structure, union or enumeration.
void emit_tag_definition(Context& cx, const Aggregate& a);

// An extern data item, written to the externals file (opened with the
// first one).
void emit_external(Context& cx, const std::string& c_name, const std::string& cobol_name,
                   const TypeDesc& t);

}  // namespace qx::cvthdr
