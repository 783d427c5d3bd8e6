#include "tools/cvthdr/pp_macros.h"

#include <utility>

#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/name_map.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pp_constants.h"
#include "tools/cvthdr/tokenizer.h"

namespace qx::cvthdr {

namespace {

// The table lives for the whole run. Every identifier of every line is
// looked up, so it is hashed; nothing needs the macros in name order.
NameMap<Macro>& table() {
  static NameMap<Macro> macros;
  return macros;
}

bool same_parameter(const std::string& a, const std::string& b) {
  return a.compare(0, kParameterCompareLength, b, 0, kParameterCompareLength) == 0;
}

bool same_body(const Macro& a, const Macro& b) {
  if (a.kind != b.kind || a.parameter_count != b.parameter_count ||
      a.body.size() != b.body.size())
    return false;
  for (size_t i = 0; i < a.body.size(); ++i)
    if (a.body[i].token_class != b.body[i].token_class || a.body[i].text != b.body[i].text)
      return false;
  return true;
}

std::string token_text() {
  return std::string(reinterpret_cast<const char*>(g.token.text), g.token.length);
}

bool at_line_end() {
  return g.token.token_class == kTokenEndOfLine || g.token.token_class == kTokenEndOfInput ||
         stopping();
}

// With -C: "* #define " and the directive's tokens as a comment line.
void copy_definition_comment(const std::string& name, const TokenList& rest) {
  std::string text = "* #define " + name;
  for (const PpToken& t : rest) text += t.token_class == kTokenSpace ? " " : t.text;
  put_text(1, text);  // over a comment line that the echo has started
  write_line();
}

}  // namespace

void clear_macros() { table().clear(); }

const Macro* find_macro(const std::string& name) {
  return table().find(name);
}

uint32_t macro_count() { return static_cast<uint32_t>(table().size()); }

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

int body_bytes(const TokenList& body) {
  int n = 0;
  for (const PpToken& t : body) n += 2 + static_cast<int>(t.text.size());
  return n;
}

void add_macro(const std::string& name, Macro macro) { table()[name] = std::move(macro); }

void remove_macro(const std::string& name) { table().erase(name); }

bool define_command_line_macro(const std::string& name, const std::string& value) {
  if (find_macro(name)) return true;
  Macro m;
  PpToken t;
  t.text = value;
  if (value.empty()) {
    m.kind = kMacroCommandLineEmpty;
  } else if (value[0] == '"') {
    t.token_class = kTokenString;
    m.kind = kMacroString;
  } else if (value[0] == '\'') {
    t.token_class = kTokenCharacter;
    m.kind = kMacroCharacter;
  } else if (value[0] >= '0' && value[0] <= '9') {
    t.token_class = kTokenNumber;
    for (char& c : t.text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    m.kind = kMacroNumber;
  } else {
    t.token_class = kTokenIdentifier;
    m.kind = kMacroIdentifier;
  }
  m.body.push_back(t);
  add_macro(name, m);
  return false;
}

void define_directive() {
  next_non_space_token();
  if (g.token.token_class != kTokenIdentifier) return;
  std::string name = token_text();
  const Macro* existing = find_macro(name);
  Macro m;
  std::vector<std::string> parameters;
  TokenList echo;
  next_token();
  bool function_like = false;
  if (g.token.token_class == kTokenPunctuator && token_text() == "(") {
    function_like = true;
    echo.push_back(current_token());
    for (;;) {
      next_token();
      if (at_line_end()) break;
      echo.push_back(current_token());
      if (g.token.token_class == kTokenIdentifier) {
        if (parameters.size() < static_cast<size_t>(kMacroParameters)) parameters.push_back(token_text());
      } else if (g.token.token_class == kTokenPunctuator && token_text() == ")") {
        break;
      }
    }
    if (!at_line_end()) next_token();
  } else if (g.token.token_class != kTokenSpace && !at_line_end()) {
    report_message(70, &name);
  }
  if (g.token.token_class == kTokenSpace && !at_line_end()) {
    echo.push_back(current_token());
    next_token();
  }
  // The body up to the line end.
  bool too_long = false;
  int bytes = 0;
  while (!at_line_end()) {
    PpToken t = current_token();
    if (g.options.copy_comments) echo.push_back(t);
    if (function_like && t.token_class == kTokenIdentifier) {
      // The last matching parameter wins.
      for (size_t i = parameters.size(); i-- > 0;)
        if (same_parameter(parameters[i], t.text)) {
          t.token_class = kTokenParameter;
          t.text = std::string(1, static_cast<char>(i));
          break;
        }
    }
    bytes += 2 + static_cast<int>(t.text.size());
    if (bytes > kMacroBodyLength) {
      too_long = true;
      while (!at_line_end()) next_token();
      break;
    }
    m.body.push_back(std::move(t));
    next_token();
  }
  while (!m.body.empty() && m.body.back().token_class == kTokenSpace) m.body.pop_back();
  if (g.options.copy_comments) {
    while (!echo.empty() && echo.back().token_class == kTokenSpace) echo.pop_back();
    copy_definition_comment(name, echo);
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
    if (!m.body.empty() && !same_body(*existing, m)) report_message(71, &name);
    return;
  }
  add_macro(name, std::move(m));
  offer_constant(name, *find_macro(name));
}

void undefine_directive() {
  next_non_space_token();
  if (g.token.token_class == kTokenIdentifier) remove_macro(token_text());
}

}  // namespace qx::cvthdr
