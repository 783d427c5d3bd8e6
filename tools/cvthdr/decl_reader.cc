#include "tools/cvthdr/context.h"
#include "tools/cvthdr/decl_expression.h"
#include "tools/cvthdr/decl_reader.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/pp_expression.h"

namespace qx::cvthdr::parse {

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
void skip_group(Context& cx, const char* open, const char* close) {
  int depth = 0;
  while (!cx.cur.at_end()) {
    if (cx.cur.is(open)) ++depth;
    if (cx.cur.is(close) && --depth <= 0) {
      ++cx.cur.at;
      return;
    }
    ++cx.cur.at;
  }
}

}  // namespace

void skip_parentheses(Context& cx) { skip_group(cx, "(", ")"); }
void skip_braces(Context& cx) { skip_group(cx, "{", "}"); }

// An unfinished declaration: the parser needed a token past its end.
// Reported once per declaration.
void report_unexpected_end(Context& cx) {
  if (!cx.cur.at_end() || cx.cur.past_end_reported) return;
  cx.cur.past_end_reported = true;
  report_message(cx, 63);
}

// --- Constant expressions (array bounds, bit-field widths, enumerator
// values): the tokens up to the first of `stops` outside brackets,
// evaluated as the preprocessor evaluates its expressions, with the
// values of the enumerators defined so far.
int32_t constant_expression(Context& cx, std::initializer_list<const char*> stops) {
  size_t from = cx.cur.at;
  int depth = 0;
  for (; !cx.cur.at_end(); ++cx.cur.at) {
    if (depth == 0) {
      bool stop = false;
      for (const char* s : stops) stop = stop || cx.cur.is(s);
      if (stop) break;
    }
    if (cx.cur.is("(") || cx.cur.is("[") || cx.cur.is("{")) ++depth;
    if (cx.cur.is(")") || cx.cur.is("]") || cx.cur.is("}")) {
      if (depth == 0) break;
      --depth;
    }
  }
  return evaluate_expression(
      cx, expression_tokens(cx, *cx.cur.tokens, from, cx.cur.at, cx.enumerators));
}

}  // namespace qx::cvthdr::parse
