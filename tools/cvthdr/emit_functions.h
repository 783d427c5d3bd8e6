// Function declarations in the copy file: the "$set constant" line, the
// entry with its calling convention, one line per parameter and the
// returning line, inside the program block of the convention.
#pragma once

#include <string>
#include <vector>

#include "tools/cvthdr/decl_model.h"

namespace qx::cvthdr {

struct Context;

// The parameter line of `p` from column 16 on, as "by value|int"
// ("|" separates the two columns), one entry per line.
std::vector<std::string> parameter_lines(Context& cx, const TypeDesc& p);

// The type word of the returning line, or "" for a function that returns
// nothing.
std::string returning_word(Context& cx, const TypeDesc& t);

void emit_function(Context& cx, const std::string& c_name, const std::string& cobol_name,
                   const TypeDesc& result, const std::vector<TypeDesc>& parameters);

}  // namespace qx::cvthdr
