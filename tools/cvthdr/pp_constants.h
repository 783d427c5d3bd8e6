// The constant conversion of a new macro: the 78-level constant line or
// the type-alias line that the copy file gets for it.
#pragma once

#include <string>

#include "tools/cvthdr/pp_expression.h"
#include "tools/cvthdr/pp_macros.h"

namespace qx::cvthdr {

struct Context;

// The constant value a macro gives, as the copy file writes it; empty
// when the macro gives none.
struct ConstantValue {
  enum Form { kNone, kDecimal, kHexadecimal, kFloating, kString, kTypedefAlias, kTagAlias };
  Form form = kNone;
  std::string text;  // digits, hexadecimal digits, floating text, literal or type name
};

ConstantValue constant_value(Context& cx, const std::string& name, const Macro& macro);

// Writes the constant or type-alias line of a macro just defined (to the
// constants file with -S).
void offer_constant(Context& cx, const std::string& name, const Macro& macro);

}  // namespace qx::cvthdr
