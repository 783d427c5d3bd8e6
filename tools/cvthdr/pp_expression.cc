/*
 * Evaluates constant expressions held as token lists. convert_operands has to run first: it drops
 * spaces and turns names and literals into value tokens, while an operand left unconverted counts
 * as 0. evaluate_wide_expression checks the size and runs an Evaluator, whose methods descend from
 * conditional through binary and unary to postfix and share one read position. Each Value carries
 * its width, by which apply chooses 32-bit or 64-bit arithmetic; evaluate_expression cuts the
 * result to 32 bits.
 */
#include <cstring>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/decl_parser.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/number_conversion.h"
#include "tools/cvthdr/pp_expression.h"

namespace qx::cvthdr {

namespace {

// Converts one token through the converter's own number conversion (which
// also reports a number that is too long), keeping the tokenizer's state.
void convert_token(Context& cx, PpToken& t) {
  // convert_current_token works on cx.token, so the tokenizer's token is set aside here and put
  // back at the end.
  Token saved = cx.token;
  cx.token.token_class = t.token_class;
  // Text longer than kTokenLength is cut so that it fits the token's buffer.
  size_t n = t.text.size() < static_cast<size_t>(kTokenLength) ? t.text.size() : kTokenLength;
  cx.token.length = static_cast<uint8_t>(n);
  std::memcpy(cx.token.text, t.text.data(), n);
  convert_current_token(cx);
  // The class left by the conversion decides: a floating constant gets no value here, and the
  // evaluator reports it when it is used as an operand.
  if (cx.token.token_class == kTokenFloating) {
    t.token_class = kTokenFloating;
  } else {
    t.token_class = kTokenValue;
    t.value = token_value64(cx);
    t.wide = token_wide(cx);
  }
  cx.token = saved;
}

// Copies the bits, so 0xFFFFFFFF becomes -1 without a conversion that is out of range.
int32_t to_signed(uint32_t v) {
  int32_t s;
  std::memcpy(&s, &v, sizeof s);
  return s;
}

// The bytes `line` would take in the declaration buffer.
int token_bytes(const TokenList& line) {
  // A value token counts 6 bytes and another token 2 plus its text, so "1 + 2" after conversion
  // takes 6 + 3 + 6 = 15.
  int bytes = 0;
  for (const PpToken& t : line)
    bytes += t.token_class == kTokenValue ? 6 : 2 + static_cast<int>(t.text.size());
  return bytes;
}

// A value of an expression: 32 bits unless a 64-bit constant (or a cast
// to an eight-byte integer type) takes part, as C widens int to long long.
struct Value {
  // When `wide` is false the upper 32 bits are zero, even for a negative number: a narrow -1 is
  // 0xFFFFFFFF. The sign is extended by widened().
  uint64_t v = 0;
  bool wide = false;
};

Value narrow(uint32_t v) { return Value{v, false}; }

int64_t to_signed64(uint64_t v) {
  int64_t s;
  std::memcpy(&s, &v, sizeof s);
  return s;
}

// Operands come in unsigned so that sums, differences and products wrap instead of overflowing.
// Division, right shift and ordering use the signed copies, so 0xFFFFFFFF < 0 is true.
uint32_t apply32(const std::string& op, uint32_t a, uint32_t b) {
  int32_t sa = to_signed(a), sb = to_signed(b);
  if (op == "*") return a * b;
  if (op == "/" || op == "%") {
    // Division by zero gives the left operand without a message: 7 / 0 and 7 % 0 are both 7.
    if (b == 0) return a;
    if (sa == INT32_MIN && sb == -1) return op == "/" ? a : 0u;  // wraps
    return static_cast<uint32_t>(op == "/" ? sa / sb : sa % sb);
  }
  if (op == "+") return a + b;
  if (op == "-") return a - b;
  if (op == "<<" || op == ">>") {
    // Counts outside 1 to 31 are settled here, since C++ does not define shifts by a negative
    // count or by the full width. A negative value shifted right by 32 or more also gives 0.
    if (sb >= 32) return 0;
    if (sb <= 0) return a;
    if (op == "<<") return a << sb;
    int64_t v = sa;
    // Differs from an arithmetic shift for negative values: -5 >> 1 is -2 here, not -3.
    for (int i = 0; i < sb; ++i) v /= 2;  // each halving rounds toward zero
    return static_cast<uint32_t>(static_cast<int32_t>(v));
  }
  if (op == "<") return sa < sb;
  if (op == ">") return sa > sb;
  if (op == "<=") return sa <= sb;
  if (op == ">=") return sa >= sb;
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  if (op == "&") return a & b;
  if (op == "^") return a ^ b;
  if (op == "|") return a | b;
  // Both operands were evaluated before this call, so there is no short circuit; a message from
  // the right side appears even if the left side decides.
  if (op == "&&") return a != 0 && b != 0;
  return a != 0 || b != 0;  // "||"
}

// The same operators in 64 bits; comparisons and logical operators give
// a 32-bit 0 or 1.
Value apply64(const std::string& op, uint64_t a, uint64_t b) {
  int64_t sa = to_signed64(a), sb = to_signed64(b);
  auto wide = [](uint64_t v) { return Value{v, true}; };
  if (op == "*") return wide(a * b);
  if (op == "/" || op == "%") {
    if (b == 0) return wide(a);
    // The signed quotient would overflow, so this case must be caught before the division below.
    if (sa == INT64_MIN && sb == -1) return wide(op == "/" ? a : 0u);
    return wide(static_cast<uint64_t>(op == "/" ? sa / sb : sa % sb));
  }
  if (op == "+") return wide(a + b);
  if (op == "-") return wide(a - b);
  if (op == "<<" || op == ">>") {
    // Same rules as in 32 bits, with the limit at 64.
    if (sb >= 64) return wide(0);
    if (sb <= 0) return wide(a);
    if (op == "<<") return wide(a << sb);
    int64_t v = sa;
    for (int i = 0; i < sb; ++i) v /= 2;
    return wide(static_cast<uint64_t>(v));
  }
  // A comparison of 64-bit values gives a narrow result, so it does not widen the rest of the
  // expression.
  if (op == "<") return narrow(sa < sb);
  if (op == ">") return narrow(sa > sb);
  if (op == "<=") return narrow(sa <= sb);
  if (op == ">=") return narrow(sa >= sb);
  if (op == "==") return narrow(a == b);
  if (op == "!=") return narrow(a != b);
  if (op == "&") return wide(a & b);
  if (op == "^") return wide(a ^ b);
  if (op == "|") return wide(a | b);
  if (op == "&&") return narrow(a != 0 && b != 0);
  return narrow(a != 0 || b != 0);  // "||"
}

// A 32-bit value widened as its signed value, for an operation with a
// 64-bit one.
uint64_t widened(const Value& x) {
  // Sign extension keeps negative numbers equal across widths: a narrow -1 becomes 64 one bits and
  // compares equal to a wide -1.
  return x.wide ? x.v : static_cast<uint64_t>(static_cast<int64_t>(to_signed(static_cast<uint32_t>(x.v))));
}

// One wide operand is enough for 64-bit arithmetic, shifts excepted. 2147483647 + 1 wraps to
// -2147483648 when both are narrow, but gives 2147483648 if either is wide.
Value apply(const std::string& op, const Value& a, const Value& b) {
  if (!a.wide && !b.wide)
    return narrow(apply32(op, static_cast<uint32_t>(a.v), static_cast<uint32_t>(b.v)));
  // The shift count does not widen the value shifted.
  if ((op == "<<" || op == ">>") && !a.wide)
    return narrow(apply32(op, static_cast<uint32_t>(a.v), static_cast<uint32_t>(widened(b))));
  return apply64(op, widened(a), widened(b));
}

// Recursive descent over a converted token list. The list is held by reference and must outlive
// the object. The position is not reset, so an object serves for one run.
class Evaluator {
 public:
  Evaluator(Context& cx, const TokenList& tokens) : cx(cx), t_(tokens) {}

  int64_t run() {
    if (t_.empty()) return 0;
    // Evaluation ends at the first token that cannot continue the expression; tokens after it are
    // not looked at.
    return to_signed64(widened(conditional()));
  }

 private:
  Context& cx;
  const TokenList& t_;
  size_t p_ = 0;

  bool at(const char* text) const { return p_ < t_.size() && t_[p_].text == text; }
  bool at_operator(const char* text) const {
    return p_ < t_.size() && (t_[p_].token_class == kTokenOperator ||
                              t_[p_].token_class == kTokenPunctuator) &&
           t_[p_].text == text;
  }

  Value conditional() {
    Value c = binary(1);
    if (at_operator("?")) {
      ++p_;
      conditional();
      if (at_operator(":")) {
        ++p_;
        conditional();
      }
    }
    return c;
  }

  // The priority of a binary operator, or 0.
  int priority(const PpToken& k) const {
    // A higher number binds tighter. The 0 for other tokens, such as ")" or a value, is what ends
    // the loop in binary().
    if (k.token_class != kTokenOperator) return 0;
    static const struct {
      const char* op;
      int prio;
    } kTable[] = {{"*", 10}, {"/", 10}, {"%", 10}, {"+", 9},  {"-", 9},  {"<<", 8},
                  {">>", 8}, {"<", 7},  {">", 7},  {"<=", 7}, {">=", 7}, {"==", 6},
                  {"!=", 6}, {"&", 5},  {"^", 4},  {"|", 3},  {"&&", 2}, {"||", 1}};
    for (const auto& e : kTable)
      if (k.text == e.op) return e.prio;
    return 0;
  }

  // Precedence climbing: reads an operand, then takes in operators of at least `min_prio`. In "2 +
  // 3 * 4" the right side of "+" is read with minimum 10, so it takes "3 * 4" whole and the result
  // is 14.
  Value binary(int min_prio) {
    Value left = unary();
    for (;;) {
      if (p_ >= t_.size()) return left;
      int prio = priority(t_[p_]);
      if (prio == 0 || prio < min_prio) return left;
      std::string op = t_[p_].text;
      ++p_;
      // Asking for one priority more makes equal operators group from the left: in "10 - 4 - 3"
      // the right side stops at the second "-", giving 6 - 3 = 3.
      Value right = binary(prio + 1);
      left = apply(op, left, right);
    }
  }

  // A parenthesised type name whose first word is at `from` (after the
  // "("): true with the position of its closing ")".
  bool type_name_ahead(size_t from, size_t* close) const {
    // Only the first word is tested. It must still be an identifier token, which is why
    // convert_operands can be told to keep type words.
    if (from >= t_.size() || t_[from].token_class != kTokenIdentifier ||
        !starts_type_name(cx, t_[from].text))
      return false;
    *close = closing_parenthesis(t_, from);
    return *close != std::string::npos;
  }

  // Skips a bracketed group starting at the current "(" or "[".
  void skip_group() {
    // Both kinds of bracket share one counter. The position ends after the closing one, or at the
    // end of the list if there is none.
    int depth = 0;
    while (p_ < t_.size()) {
      const std::string& s = t_[p_].text;
      if (s == "(" || s == "[") ++depth;
      if (s == ")" || s == "]") --depth;
      ++p_;
      if (depth == 0) return;
    }
  }

  Value unary() {
    // A missing operand counts as a narrow 0, so "1 +" gives 1.
    if (p_ >= t_.size()) return Value{};
    const PpToken& k = t_[p_];
    if (k.token_class == kTokenOperator) {
      if (k.text == "!") {
        ++p_;
        Value x = unary();
        return narrow(x.v == 0);
      }
      if (k.text == "-") {
        ++p_;
        Value x = unary();
        // Subtracting in unsigned arithmetic lets the most negative value wrap to itself. The
        // narrow branch works in 32 bits so that the upper half stays zero.
        return x.wide ? Value{0u - x.v, true} : narrow(0u - static_cast<uint32_t>(x.v));
      }
      if (k.text == "~") {
        ++p_;
        Value x = unary();
        return x.wide ? Value{~x.v, true} : narrow(~static_cast<uint32_t>(x.v));
      }
      // These prefixes are passed over and the operand's value is used as it is.
      if (k.text == "+" || k.text == "&" || k.text == "*" || k.text == "++" || k.text == "--") {
        ++p_;
        return unary();
      }
    }
    if (k.token_class == kTokenIdentifier && k.text == "sizeof") {
      ++p_;
      size_t close;
      if (at("(") && type_name_ahead(p_ + 1, &close)) {
        TokenList words(t_.begin() + static_cast<long>(p_ + 1), t_.begin() + static_cast<long>(close));
        p_ = close + 1;
        int size = type_name_size(cx, words);
        // A negative size is turned into 0 before it can enter the unsigned value.
        return narrow(size < 0 ? 0u : static_cast<uint32_t>(size));
      }
      // The operand's type: integer expressions are int.
      unary();
      return narrow(cx.types.size(kInt));
    }
    if (at("(")) {
      size_t close;
      if (type_name_ahead(p_ + 1, &close)) {  // a cast
        bool to_wide = false;
        if (close - (p_ + 1) >= 1) {
          TokenList words(t_.begin() + static_cast<long>(p_ + 1), t_.begin() + static_cast<long>(close));
          bool floating = false;
          // A double can take eight bytes too, so the size alone would not tell an eight-byte
          // integer type.
          for (const PpToken& w : words) floating = floating || w.text == "double" || w.text == "float";
          to_wide = !floating && type_name_size(cx, words) == 8;
        }
        p_ = close + 1;
        // The cast applies to the next unary operand alone. With T an eight-byte integer type,
        // "(T)1 << 40" widens the 1 first and then shifts in 64 bits.
        Value x = unary();
        if (to_wide && !x.wide) x = Value{widened(x), true};
        return x;
      }
      ++p_;
      Value v = conditional();
      // A missing ")" is accepted here without a message.
      if (at(")")) ++p_;
      return postfix(v);
    }
    // The token is consumed whatever its class, so the parser moves forward even on one that is no
    // operand; such a token counts as 0.
    ++p_;
    Value v;
    if (k.token_class == kTokenValue) {
      v = k.wide ? Value{k.value, true} : narrow(static_cast<uint32_t>(k.value));
    } else if (k.token_class == kTokenFloating) {
      report_message(cx, 59);
    }
    return postfix(v);
  }

  Value postfix(Value v) {
    for (;;) {
      if (at_operator(".") || at_operator("->")) {
        p_ += 2;  // the operator and the member name (already a value)
        // If the operator was the last token, the step of two passes the end, so the position is
        // pulled back.
        if (p_ > t_.size()) p_ = t_.size();
      } else if (at("[") || at("(")) {
        // Subscripts and call arguments are skipped without being evaluated, and the value in
        // front of them is kept.
        skip_group();
      } else if (at_operator("++") || at_operator("--")) {
        ++p_;
      } else {
        return v;
      }
    }
  }
};

}  // namespace

bool starts_type_name(Context& cx, const std::string& w) {
  static const char* const kWords[] = {"char",     "short", "int",    "long",     "float",
                                       "double",   "signed", "unsigned", "void", "const",
                                       "volatile", "struct", "union",  "enum"};
  for (const char* k : kWords)
    if (w == k) return true;
  return is_typedef_name(cx, w);
}

int type_name_size(Context& cx, const TokenList& words) { return type_name_size_of(cx, words); }

void convert_operands(Context& cx, TokenList& line, bool keep_type_words) {
  TokenList out;
  for (PpToken& t : line) {
    // Looks at `out` rather than at the line, because spaces never reach `out`: the tag in "struct
    // foo" still follows its keyword directly.
    bool after_tag_keyword = !out.empty() && out.back().token_class == kTokenIdentifier &&
                             (out.back().text == "struct" || out.back().text == "union" ||
                              out.back().text == "enum");
    switch (t.token_class) {
      case kTokenSpace:
      case kTokenEndOfLine:
        // This `continue` belongs to the loop and drops the token, while a `break` leaves the
        // switch and lets the token be appended.
        continue;
      case kTokenIdentifier:
        // Kept words stay identifiers, which is how the evaluator recognises "sizeof" and casts.
        // With the flag off they are converted like other names.
        if (keep_type_words &&
            (t.text == "sizeof" || starts_type_name(cx, t.text) || after_tag_keyword))
          break;
        convert_token(cx, t);
        break;
      case kTokenNumber:
      case kTokenCharacter:
      case kTokenString:
        convert_token(cx, t);
        break;
      default:
        break;
    }
    out.push_back(t);
  }
  line.swap(out);
}

size_t closing_parenthesis(const TokenList& line, size_t from) {
  int depth = 0;
  for (size_t i = from; i < line.size(); ++i) {
    if (line[i].token_class != kTokenPunctuator) continue;
    if (line[i].text == "(") ++depth;
    // `from` lies after the opening "(", so the match is the ")" met at depth 0: for "a ( b ) )"
    // it is the last token, index 4.
    if (line[i].text == ")" && depth-- == 0) return i;
  }
  return std::string::npos;
}

bool parentheses_balance(const TokenList& line) {
  int depth = 0;
  for (const PpToken& t : line) {
    if (t.token_class != kTokenPunctuator) continue;
    if (t.text == "(") ++depth;
    // Fails as soon as a ")" has no "(" before it, so ") (" is unbalanced although the counts
    // agree.
    if (t.text == ")" && --depth < 0) return false;
  }
  return depth == 0;
}

int64_t evaluate_wide_expression(Context& cx, const TokenList& line) {
  if (token_bytes(line) > kExpressionBytes) {
    report_message(cx, 60);
    // The 0 returned here looks the same as a true result of 0; message 60 is the sole sign of the
    // difference.
    return 0;
  }
  return Evaluator(cx, line).run();
}

int32_t evaluate_expression(Context& cx, const TokenList& line) {
  // Keeps the low 32 bits and reads them as signed: 0x100000001 becomes 1.
  return to_signed(static_cast<uint32_t>(static_cast<uint64_t>(evaluate_wide_expression(cx, line))));
}

}  // namespace qx::cvthdr
