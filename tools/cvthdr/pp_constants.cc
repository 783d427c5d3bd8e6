/*
 * Writes COBOL constant or type-alias lines for C macros. offer_constant asks constant_value for a
 * form and a text; a macro that is a plain literal is converted from its first token, while others
 * are expanded, checked by Grammar and evaluated. A macro that gives no value leaves the output
 * untouched. Otherwise the line is laid out with put_text and sent to the constants file or the
 * current file, and the previous current file is put back at the end.
 */
#include <cstdio>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/decl_parser.h"
#include "tools/cvthdr/emit_blocks.h"
#include "tools/cvthdr/emit_columns.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/number_conversion.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pp_constants.h"
#include "tools/cvthdr/pp_expand.h"
#include "tools/cvthdr/pp_expression.h"

namespace qx::cvthdr {

namespace {

constexpr size_t kConstantStringLength = 64;  // with both quotes

// The longest literal that still fits on a line from column 8.
constexpr size_t kLiteralRoom = 120;

// The COBOL literal of a string token (its escapes already resolved), cut
// to 64 characters with both quotes. A quotation mark inside is doubled, as
// COBOL writes it; text with control characters, which no quoted literal
// can hold (a line end would split the line), becomes a hexadecimal
// literal x"..." of its bytes.
std::string string_value(const std::string& literal) {
  std::string s = !literal.empty() && literal[0] == 'L' ? literal.substr(1) : literal;
  // Keeps the first 63 characters and the last one, the closing quote, so that a cut literal is
  // still closed.
  if (s.size() > kConstantStringLength) s = s.substr(0, kConstantStringLength - 1) + s.back();
  std::string inner = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
  bool control = false;
  // The cast keeps bytes from 0x80 up from counting as control characters where char is signed.
  for (char c : inner) control = control || static_cast<uint8_t>(c) < 0x20 || c == 0x7F;
  std::string out;
  if (control) {
    static const char kDigits[] = "0123456789abcdef";
    out = "x\"";
    for (char c : inner) {
      // The three places are two digits and the closing quote: at most 58 bytes fit, which makes a
      // literal of 119 characters.
      if (out.size() + 3 > kLiteralRoom) break;
      out += kDigits[static_cast<uint8_t>(c) >> 4];
      out += kDigits[static_cast<uint8_t>(c) & 15];
    }
  } else {
    out = "\"";
    for (char c : inner) {
      // A quotation mark needs three places, its doubled form and the closing quote, so a pair is
      // never split at the limit.
      if (out.size() + (c == '"' ? 3 : 2) > kLiteralRoom) break;
      out += c;
      if (c == '"') out += c;
    }
  }
  return out + "\"";
}

ConstantValue single_token_value(Context& cx, const PpToken& t) {
  ConstantValue v;
  if (t.token_class == kTokenString) {
    v.form = ConstantValue::kString;
    v.text = string_value(t.text);
  } else if (t.token_class == kTokenCharacter) {
    v.form = ConstantValue::kDecimal;
    v.text = std::to_string(
        character_value(reinterpret_cast<const uint8_t*>(t.text.data()), static_cast<int>(t.text.size())));
  } else if (t.token_class == kTokenNumber) {
    NumberValue n = convert_number(t.text);
    if (n.floating) {
      if (cx.options.f_flag) return v;  // floating constants only with -f
      v.form = ConstantValue::kFloating;
      v.text = t.text;
      while (!v.text.empty() && (v.text.back() == 'l' || v.text.back() == 'f')) v.text.pop_back();
    } else if (n.form == kFormHexadecimal && cx.options.hexadecimal) {
      v.form = ConstantValue::kHexadecimal;
      std::string digits = n.text.substr(2);  // the suffixes gone
      // Pads to whole bytes, so 0xfff is written as h"0fff".
      if (digits.size() % 2) digits = "0" + digits;
      v.text = digits;
    } else {
      v.form = ConstantValue::kDecimal;
      // The digits are computed, not copied: 010 gives 8, and a hexadecimal literal comes here
      // when that option is off.
      v.text = std::to_string(n.value64);
    }
  }
  return v;
}

// The grammar of a constant expression: numbers, character constants and
// "sizeof" with a parenthesised operand, joined by "+ - * / % ^ | << >>",
// with "+ - ~" before an operand and balanced parentheses.
class Grammar {
 public:
  // The token list is held by reference and must outlive the object. Space tokens have to be taken
  // out beforehand, since no rule accepts them.
  Grammar(Context& cx, const TokenList& t) : cx(cx), t_(t) {}
  bool valid() { return expression() && p_ == t_.size(); }

 private:
  Context& cx;
  const TokenList& t_;
  size_t p_ = 0;

  bool at(const char* s) const { return p_ < t_.size() && t_[p_].text == s; }

  // Operands and operators simply alternate, without precedence, because only the form is checked
  // here; evaluate_wide_expression computes the value.
  bool expression() {
    if (!operand()) return false;
    static const char* const kBinary[] = {"+", "-", "*", "/", "%", "^", "|", "<<", ">>"};
    for (;;) {
      bool found = false;
      if (p_ < t_.size() && t_[p_].token_class == kTokenOperator)
        for (const char* op : kBinary)
          if (t_[p_].text == op) found = true;
      if (!found) return true;
      ++p_;
      if (!operand()) return false;
    }
  }

  bool operand() {
    if (p_ >= t_.size()) return false;
    const PpToken& k = t_[p_];
    if (k.token_class == kTokenOperator && (k.text == "+" || k.text == "-" || k.text == "~")) {
      ++p_;
      return operand();
    }
    if (k.token_class == kTokenNumber) {
      ++p_;
      // A floating number makes the whole expression invalid, so a macro such as 1.5 + 2 gives no
      // constant.
      return !convert_number(k.text).floating;
    }
    if (k.token_class == kTokenCharacter) {
      ++p_;
      return true;
    }
    if (k.token_class == kTokenIdentifier && k.text == "sizeof") {
      ++p_;
      if (!at("(")) return false;
      ++p_;
      // After "sizeof (" a type name takes everything up to the matching parenthesis and is
      // accepted only when type_name_size gives 0 or more. Anything else there must be an
      // expression.
      if (p_ < t_.size() && t_[p_].token_class == kTokenIdentifier &&
          starts_type_name(cx, t_[p_].text)) {
        size_t close = closing_parenthesis(t_, p_);
        if (close == std::string::npos) return false;
        TokenList words(t_.begin() + static_cast<long>(p_), t_.begin() + static_cast<long>(close));
        p_ = close + 1;
        return type_name_size(cx, words) >= 0;
      }
      if (!expression() || !at(")")) return false;
      ++p_;
      return true;
    }
    if (k.token_class == kTokenPunctuator && k.text == "(") {
      ++p_;
      if (!expression() || !at(")")) return false;
      ++p_;
      return true;
    }
    return false;
  }
};

std::string right_aligned(const std::string& digits) {
  // Pads to 11 places, so "255" gets eight spaces in front; longer numbers stay as they are.
  return digits.size() >= 11 ? digits : std::string(11 - digits.size(), ' ') + digits;
}

}  // namespace

ConstantValue constant_value(Context& cx, const std::string& name, const Macro& macro) {
  ConstantValue none;
  switch (macro.kind) {
    case kMacroString:
    case kMacroCharacter:
    case kMacroNumber:
      // Only the first body token counts, and it is not expanded, so the literal's own notation,
      // such as hexadecimal, can be kept.
      return macro.body.empty() ? none : single_token_value(cx, macro.body[0]);
    case kMacroIdentifier:
    case kMacroOther:
      break;
    default:
      return none;
  }
  // The name is expanded as a line of its own, so that a macro that names
  // another gets the passes of any other line.
  PpToken self;
  self.token_class = kTokenIdentifier;
  self.text = name;
  TokenList line{self};
  expand_line(cx, line, false);
  TokenList tokens;
  for (const PpToken& t : line)
    if (t.token_class != kTokenSpace) tokens.push_back(t);
  if (tokens.size() == 1 && tokens[0].token_class == kTokenString)
    return single_token_value(cx, tokens[0]);
  // A macro that ends as one plain name becomes an alias when the name is a typedef or a tag, and
  // otherwise a string constant of the name: foo gives "foo".
  if (macro.kind == kMacroIdentifier && tokens.size() == 1 &&
      tokens[0].token_class == kTokenIdentifier) {
    const std::string& id = tokens[0].text;
    ConstantValue v;
    v.text = id;
    if (is_typedef_name(cx, id)) {
      v.form = ConstantValue::kTypedefAlias;
    } else if (is_tag_name(cx, id)) {
      v.form = ConstantValue::kTagAlias;
    } else {
      v.form = ConstantValue::kString;
      v.text = string_value("\"" + id + "\"");
    }
    return v;
  }
  // The form is checked before convert_operands works on the tokens. A number reached through
  // another macro also ends here, so it is written in decimal even if it was hexadecimal: 0x1f
  // gives 31.
  if (!Grammar(cx, tokens).valid()) return none;
  convert_operands(cx, tokens, true);
  ConstantValue v;
  v.form = ConstantValue::kDecimal;
  v.text = std::to_string(evaluate_wide_expression(cx, tokens));
  return v;
}

void offer_constant(Context& cx, const std::string& name, const Macro& macro) {
  // Worked out before the current file is changed, so a macro without a value can return with
  // nothing to put back.
  ConstantValue v = constant_value(cx, name, macro);
  if (v.form == ConstantValue::kNone) return;
  OutputFile* previous = cx.output.current;
  if (cx.options.constants_file)
    cx.output.current = &cx.output.constants;
  else
    block_before_definition(cx);
  std::string cobol = convert_name(cx, name, NameRole::kTypeLevel);
  bool alias = v.form == ConstantValue::kTypedefAlias || v.form == ConstantValue::kTagAlias;
  put_text(cx, 8, alias ? "01" : "78");
  put_text(cx, 12, cobol);
  int clause = first_clause_column(cx.output.column);
  // A 0 sends the name out on a line alone, and the clause goes to column 30 of the next.
  if (clause == 0) {
    write_line(cx);
    clause = 30;
  }
  switch (v.form) {
    case ConstantValue::kTypedefAlias:
      put_text(cx, clause, "is typedef " + v.text + ".");
      break;
    case ConstantValue::kTagAlias:
      put_text(cx, clause, "usage " + v.text + ".");
      break;
    case ConstantValue::kDecimal:
      put_text(cx, clause, "value " + right_aligned(v.text) + ".");
      break;
    case ConstantValue::kHexadecimal:
    case ConstantValue::kFloating: {
      std::string text = v.form == ConstantValue::kHexadecimal ? "h\"" + v.text + "\"." : v.text + ".";
      put_text(cx, clause, "value");
      int at = clause + 6;
      // Column 70 is the last one allowed: from column 56, 15 characters still fit and 16 move to
      // the next line.
      if (at + static_cast<int>(text.size()) - 1 > 70) {
        write_line(cx);
        at = 30;
      }
      put_text(cx, at, text);
      break;
    }
    case ConstantValue::kString: {
      put_text(cx, clause, "value");
      std::string text = v.text + ".";
      int at = clause + 6;
      if (at + static_cast<int>(text.size()) - 1 > 70) {
        write_line(cx);
        // Literals of up to 24 characters start at 47 and those of up to 41 at 30, so with the
        // period both end by column 71. Longer ones start at 8, where 120 characters and the
        // period just reach column 128.
        at = v.text.size() < 25 ? 47 : v.text.size() < 42 ? 30 : 8;
      }
      put_text(cx, at, text);
      break;
    }
    default:
      break;
  }
  write_line(cx);
  cx.output.current = previous;
}

}  // namespace qx::cvthdr
