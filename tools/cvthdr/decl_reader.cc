#include "tools/cvthdr/decl_reader.h"

#include "tools/cvthdr/decl_expression.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/pp_expression.h"

namespace qx::cvthdr::parse {

Cursor cur;
std::unordered_map<std::string, int32_t> enumerators;
int nesting = 0;

Derivation derivation(DerivationKind kind) {
  Derivation d;
  d.kind = kind;
  return d;
}

bool is_convention(uint8_t code) {
  return code == kwCdecl || code == kwFastcall || code == kwFortran || code == kwPascal ||
         code == kwStdcall || code == kwFar16 || code == kwFar32 || code == kwOptlink ||
         code == kwSystem;
}

void apply_convention(uint8_t code, uint8_t* convention, bool* sixteen) {
  switch (code) {
    case kwCdecl: *convention = *sixteen ? 8 : 1; break;
    case kwFortran:
    case kwPascal: *convention = *sixteen ? 7 : 2; break;
    case kwFastcall: *convention = 3; break;
    case kwStdcall: *convention = 4; break;
    case kwSystem: *convention = 5; break;
    case kwOptlink: *convention = 6; break;
    case kwFar16:
      *sixteen = true;
      if (*convention == 2) *convention = 7;
      if (*convention == 1) *convention = 8;
      break;
    default: break;
  }
}

namespace {

// Skips to the token after the `close` that matches the `open` at the
// cursor.
void skip_group(const char* open, const char* close) {
  int depth = 0;
  while (!cur.at_end()) {
    if (cur.is(open)) ++depth;
    if (cur.is(close) && --depth <= 0) {
      ++cur.at;
      return;
    }
    ++cur.at;
  }
}

}  // namespace

void skip_parentheses() { skip_group("(", ")"); }
void skip_braces() { skip_group("{", "}"); }

// An unfinished declaration: the parser needed a token past its end.
// Reported once per declaration.
void report_unexpected_end() {
  if (!cur.at_end() || cur.past_end_reported) return;
  cur.past_end_reported = true;
  report_message(63);
}

// --- Constant expressions (array bounds, bit-field widths, enumerator
// values): the tokens up to the first of `stops` outside brackets,
// evaluated as the preprocessor evaluates its expressions, with the
// values of the enumerators defined so far.
int32_t constant_expression(std::initializer_list<const char*> stops) {
  size_t from = cur.at;
  int depth = 0;
  for (; !cur.at_end(); ++cur.at) {
    if (depth == 0) {
      bool stop = false;
      for (const char* s : stops) stop = stop || cur.is(s);
      if (stop) break;
    }
    if (cur.is("(") || cur.is("[") || cur.is("{")) ++depth;
    if (cur.is(")") || cur.is("]") || cur.is("}")) {
      if (depth == 0) break;
      --depth;
    }
  }
  return evaluate_expression(expression_tokens(*cur.tokens, from, cur.at, enumerators));
}

}  // namespace qx::cvthdr::parse
