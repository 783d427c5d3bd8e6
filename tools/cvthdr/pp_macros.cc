/*
 * Fills and queries the macro table from two sources, command-line definitions and #define lines.
 * A directive is read token by token from the tokenizer: name, optional parameter list, then the
 * body, in which parameter names become positions. The finished macro is either compared with an
 * existing one, which stays, or entered and offered for conversion to a constant. Reading stops at
 * the line end and leaves that token current for the caller.
 */
#include <utility>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/name_map.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pp_constants.h"
#include "tools/cvthdr/pp_macros.h"
#include "tools/cvthdr/tokenizer.h"

namespace qx::cvthdr {

namespace {

// Only the first 32 characters count; compare() clips to the length, so shorter names are compared
// whole.
bool same_parameter(const std::string& a, const std::string& b) {
  return a.compare(0, kParameterCompareLength, b, 0, kParameterCompareLength) == 0;
}

// Parameters are compared by position, so "#define F(a) a" and "#define F(b) b" have the same
// body.
bool same_body(const Macro& a, const Macro& b) {
  if (a.kind != b.kind || a.parameter_count != b.parameter_count ||
      a.body.size() != b.body.size())
    return false;
  for (size_t i = 0; i < a.body.size(); ++i)
    if (a.body[i].token_class != b.body[i].token_class || a.body[i].text != b.body[i].text)
      return false;
  return true;
}

std::string token_text(Context& cx) {
  return std::string(reinterpret_cast<const char*>(cx.token.text), cx.token.length);
}

// A requested stop counts as a line end, so that the loops waiting for one finish.
bool at_line_end(Context& cx) {
  return cx.token.token_class == kTokenEndOfLine || cx.token.token_class == kTokenEndOfInput ||
         stopping(cx);
}

// With -C: "* #define " and the directive's tokens as a comment line.
void copy_definition_comment(Context& cx, const std::string& name, const TokenList& rest) {
  std::string text = "* #define " + name;
  for (const PpToken& t : rest) text += t.token_class == kTokenSpace ? " " : t.text;
  put_text(cx, 1, text);  // over a comment line that the echo has started
  write_line(cx);
}

}  // namespace

const Macro* find_macro(Context& cx, const std::string& name) { return cx.macros.find(name); }

uint32_t macro_count(Context& cx) { return static_cast<uint32_t>(cx.macros.size()); }

uint8_t kind_of_body(const TokenList& body) {
  if (body.empty()) return kMacroEmpty;
  if (body.size() > 1) return kMacroOther;
  switch (body[0].token_class) {
    case kTokenString: return kMacroString;
    case kTokenCharacter: return kMacroCharacter;
    case kTokenNumber: return kMacroNumber;
    case kTokenIdentifier: return kMacroIdentifier;
    default: return kMacroOther;
  }
}

// A body of two tokens with 3 and 1 characters takes (2 + 3) + (2 + 1) = 8 bytes.
int body_bytes(const TokenList& body) {
  int n = 0;
  for (const PpToken& t : body) n += 2 + static_cast<int>(t.text.size());
  return n;
}

void add_macro(Context& cx, const std::string& name, Macro macro) {
  cx.macros[name] = std::move(macro);
}

void remove_macro(Context& cx, const std::string& name) { cx.macros.erase(name); }

bool define_command_line_macro(Context& cx, const std::string& name, const std::string& value) {
  if (find_macro(cx, name)) return true;
  Macro m;
  PpToken t;
  t.text = value;
  if (value.empty()) {
    // The body still gets one token here, with empty text, unlike a "#define" without a body,
    // whose list is empty.
    m.kind = kMacroCommandLineEmpty;
  } else if (value[0] == '"') {
    t.token_class = kTokenString;
    m.kind = kMacroString;
  } else if (value[0] == '\'') {
    t.token_class = kTokenCharacter;
    m.kind = kMacroCharacter;
  } else if (value[0] >= '0' && value[0] <= '9') {
    t.token_class = kTokenNumber;
    // Numbers are kept in lower case: 0X1F becomes 0x1f.
    for (char& c : t.text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    m.kind = kMacroNumber;
  } else {
    t.token_class = kTokenIdentifier;
    m.kind = kMacroIdentifier;
  }
  m.body.push_back(t);
  add_macro(cx, name, m);
  return false;
}

void define_directive(Context& cx) {
  next_non_space_token(cx);
  if (cx.token.token_class != kTokenIdentifier) return;
  std::string name = token_text(cx);
  const Macro* existing = find_macro(cx, name);
  Macro m;
  std::vector<std::string> parameters;
  TokenList echo;
  // White space is not skipped here: only a "(" directly after the name starts a parameter list.
  // "#define F (x)" is an object-like macro whose body is "(x)".
  next_token(cx);
  bool function_like = false;
  if (cx.token.token_class == kTokenPunctuator && token_text(cx) == "(") {
    function_like = true;
    echo.push_back(current_token(cx));
    for (;;) {
      next_token(cx);
      if (at_line_end(cx)) break;
      echo.push_back(current_token(cx));
      if (cx.token.token_class == kTokenIdentifier) {
        // Names past the 127th are read but not kept, so every stored position fits in one byte.
        if (parameters.size() < static_cast<size_t>(kMacroParameters))
          parameters.push_back(token_text(cx));
      } else if (cx.token.token_class == kTokenPunctuator && token_text(cx) == ")") {
        break;
      }
    }
    if (!at_line_end(cx)) next_token(cx);
  } else if (cx.token.token_class != kTokenSpace && !at_line_end(cx)) {
    // The token is not consumed: it becomes the first one of the body.
    report_message(cx, 70, &name);
  }
  if (cx.token.token_class == kTokenSpace && !at_line_end(cx)) {
    echo.push_back(current_token(cx));
    next_token(cx);
  }
  // The body up to the line end.
  bool too_long = false;
  int bytes = 0;
  while (!at_line_end(cx)) {
    PpToken t = current_token(cx);
    // Taken before the parameter replacement below, so the comment shows the names as written.
    if (cx.options.copy_comments) echo.push_back(t);
    if (function_like && t.token_class == kTokenIdentifier) {
      // The last matching parameter wins.
      for (size_t i = parameters.size(); i-- > 0;)
        if (same_parameter(parameters[i], t.text)) {
          t.token_class = kTokenParameter;
          t.text = std::string(1, static_cast<char>(i));
          break;
        }
    }
    // Counted after the replacement: a parameter takes 3 bytes whatever the length of its name. A
    // body of exactly kMacroBodyLength bytes is still accepted.
    bytes += 2 + static_cast<int>(t.text.size());
    if (bytes > kMacroBodyLength) {
      // The rest of the line is still read, so that the tokenizer ends at the line end as it does
      // for a body that fits.
      too_long = true;
      while (!at_line_end(cx)) next_token(cx);
      break;
    }
    m.body.push_back(std::move(t));
    next_token(cx);
  }
  while (!m.body.empty() && m.body.back().token_class == kTokenSpace) m.body.pop_back();
  if (cx.options.copy_comments) {
    while (!echo.empty() && echo.back().token_class == kTokenSpace) echo.pop_back();
    copy_definition_comment(cx, name, echo);
  }
  if (too_long) {
    m.kind = kMacroTooLong;
  } else if (function_like) {
    m.kind = kMacroFunction;
  } else {
    m.kind = kind_of_body(m.body);
  }
  m.parameter_count = static_cast<int>(parameters.size());
  if (existing) {
    // The first definition stays in force whether or not the bodies agree; a new one with an empty
    // body is passed over without a message.
    if (!m.body.empty() && !same_body(*existing, m)) report_message(cx, 71, &name);
    return;
  }
  add_macro(cx, name, std::move(m));
  // Looked up again because the local macro has been moved into the table.
  offer_constant(cx, name, *find_macro(cx, name));
}

void undefine_directive(Context& cx) {
  next_non_space_token(cx);
  if (cx.token.token_class == kTokenIdentifier) remove_macro(cx, token_text(cx));
}

}  // namespace qx::cvthdr
