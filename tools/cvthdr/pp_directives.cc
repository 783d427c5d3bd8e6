#include "tools/cvthdr/pp_directives.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pipeline.h"
#include "tools/cvthdr/pp_expand.h"
#include "tools/cvthdr/pp_expression.h"
#include "tools/cvthdr/pp_include_guard.h"
#include "tools/cvthdr/pp_macros.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/tokenizer.h"
#include "tools/cvthdr/type_table.h"

namespace qx::cvthdr {

namespace {

// Group states.
constexpr uint8_t kBranchTaken = 0;
constexpr uint8_t kNoBranchYet = 1;
constexpr uint8_t kElifTaken = 2;

struct Conditionals {
  int depth = 0;
  std::vector<uint8_t> state = std::vector<uint8_t>(1, kBranchTaken);  // by depth
  bool skipping = false;
  int skip_depth = 0;
};

struct PackState {
  int value = 0;
  int saved[kPackStackDepth] = {};
  int count = 0;
};

Conditionals cond;
PackState pack;

std::string token_text() {
  return std::string(reinterpret_cast<const char*>(g.token.text), g.token.length);
}

bool at_line_end() {
  return g.token.token_class == kTokenEndOfLine || g.token.token_class == kTokenEndOfInput ||
         stopping();
}

void skip_to_line_end() {
  while (!at_line_end()) next_token();
}

uint8_t& group_state() { return cond.state[static_cast<size_t>(cond.depth)]; }

void open_group() {
  ++cond.depth;
  if (cond.state.size() <= static_cast<size_t>(cond.depth)) cond.state.resize(cond.depth + 1);
}

// Opens a group whose opening test gave `taken`.
void open_tested_group(bool taken) {
  open_group();
  if (taken) {
    group_state() = kBranchTaken;
  } else {
    cond.skipping = true;
    cond.skip_depth = cond.depth;
    group_state() = kNoBranchYet;
  }
}

bool is_macro_token() {
  return g.token.token_class == kTokenIdentifier && find_macro(token_text()) != nullptr;
}

// The test of "#ifdef": one name, or "(" names joined by "||" ")".
bool ifdef_test() {
  next_non_space_token();
  if (!(g.token.token_class == kTokenPunctuator && token_text() == "(")) return is_macro_token();
  for (;;) {
    next_non_space_token();
    if (at_line_end()) return false;
    if (is_macro_token()) return true;
    std::string t = token_text();
    if (t == ")" || t == "&&") return false;
  }
}

void elif_directive() {
  uint8_t& s = group_state();
  if (s == kNoBranchYet) {
    if (cond.skipping && cond.skip_depth == cond.depth && condition_value(rest_of_line())) {
      cond.skipping = false;
      s = kElifTaken;
    }
    return;
  }
  if (!cond.skipping) {
    cond.skipping = true;
    cond.skip_depth = cond.depth;
  }
  s = kBranchTaken;
}

void else_directive() {
  uint8_t& s = group_state();
  if (cond.skipping && cond.skip_depth == cond.depth) {
    if (s == kNoBranchYet) cond.skipping = false;
  } else if (!cond.skipping) {
    cond.skipping = true;
    cond.skip_depth = cond.depth;
  }
  s = kBranchTaken;
}

void endif_directive() {
  // An "#endif" without its group is dropped rather than taken below the
  // outermost level.
  if (cond.depth == 0) return;
  if (cond.skipping && (cond.skip_depth == cond.depth || group_state() == kElifTaken))
    cond.skipping = false;
  --cond.depth;
}

// "defined NAME" and "defined ( NAME )" become the number 1 or 0.
void resolve_defined(TokenList& line) {
  TokenList out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (!(line[i].token_class == kTokenIdentifier && line[i].text == "defined")) {
      out.push_back(line[i]);
      continue;
    }
    auto skip_space = [&](size_t j) {
      while (j < line.size() && line[j].token_class == kTokenSpace) ++j;
      return j;
    };
    size_t j = skip_space(i + 1);
    bool parenthesised = j < line.size() && line[j].text == "(";
    if (parenthesised) j = skip_space(j + 1);
    if (j >= line.size() || line[j].token_class != kTokenIdentifier) {
      out.push_back(line[i]);
      continue;
    }
    PpToken n;
    n.token_class = kTokenNumber;
    n.text = find_macro(line[j].text) ? "1" : "0";
    out.push_back(n);
    if (parenthesised) {
      size_t k = skip_space(j + 1);
      if (k < line.size() && line[k].text == ")") j = k;
    }
    i = j;
  }
  line.swap(out);
}

void apply_pack(int value) {
  pack.value = value;
  if (value == 0) {
    restore_type_table();
    return;
  }
  // Each alignment is capped at the pack value, as C compilers pack.
  for (int t = kShort; t <= kPointer; ++t) {
    int natural = g.saved_types.alignment(t);
    set_type_alignment(t, static_cast<uint32_t>(std::min(natural, value)));
  }
}

bool is_pack_number(const std::string& s) { return s == "1" || s == "2" || s == "4"; }

void pragma_directive() {
  if (!g.options.load_modifiers && !g.options.load_capitalised) return;
  next_non_space_token();
  std::string word = token_text();
  if (word != "pack" && word != "PACK") return;
  next_non_space_token();
  if (token_text() != "(") return;
  next_token();
  std::string argument = token_text();
  if (g.options.copy_comments) {
    put_text(1, "* #pragma pack(" + argument + ")");
    write_line();
  }
  if (is_pack_number(argument)) {
    apply_pack(argument[0] - '0');
  } else if (argument == ")") {
    apply_pack(0);
  } else if (argument == "push" || argument == "PUSH") {
    if (pack.count < kPackStackDepth) pack.saved[pack.count++] = pack.value;
    // "push, n" saves the current value, then applies n.
    next_non_space_token();
    if (token_text() == ",") {
      next_non_space_token();
      if (is_pack_number(token_text())) apply_pack(g.token.text[0] - '0');
    }
  } else if (argument == "pop" || argument == "POP") {
    if (pack.count > 0) apply_pack(pack.saved[--pack.count]);
  }
}

void include_directive() {
  uint8_t escapes = g.token.escapes;
  g.token.escapes = 0;
  next_non_space_token();
  g.token.escapes = escapes;
  std::string name = "Unknown";
  NameForm form = NameForm::kAngle;
  PpToken first = current_token();
  if (first.token_class == kTokenIdentifier) {
    const Macro* m = find_macro(first.text);
    if (m && !m->body.empty()) first = m->body[0];
  }
  if (first.token_class == kTokenString) {
    name = first.text.size() >= 2 ? first.text.substr(1, first.text.size() - 2) : "";
    form = NameForm::kQuoted;
  } else if (first.text == "<") {
    name.clear();
    if (first.token_class == kTokenOperator && g.token.token_class == kTokenOperator &&
        token_text() == "<") {
      // Joined from the tokens of the line up to ">" or a space.
      for (;;) {
        next_token();
        if (at_line_end() || g.token.token_class == kTokenSpace || token_text() == ">") break;
        name += token_text();
      }
    } else {
      // The "<" came from a macro body: its name follows in the body.
      const Macro* m = find_macro(current_token().text);
      for (size_t i = 1; m && i < m->body.size(); ++i) {
        const PpToken& t = m->body[i];
        if (t.token_class == kTokenSpace || t.text == ">") break;
        name += t.text;
      }
    }
  }
  if (g.options.separator == '/') {
    std::replace(name.begin(), name.end(), '\\', '/');
  } else if (g.options.os_type != 140) {
    std::replace(name.begin(), name.end(), '/', '\\');
  }
  skip_to_line_end();
  if (stopping()) return;
  guard_include(searched_include_key(name, form));
  std::string known = searched_include_path(name, form);
  if (!known.empty() && guarded_and_defined(known)) {
    note_skipped_include(known, include_depth() + 1);
    return;
  }
  if (!push_source_file()) return;
  OpenResult opened = open_with_search(name, form);
  if (opened == OpenResult::kIgnored) undo_push_source_file();
  if (opened == OpenResult::kOpened) guard_file_opened(field_text(g.names.input));
}

void error_directive() {
  write_line();
  std::memset(g.output.line, ' ', kOutputLineLength);
  int column = 1;
  auto lay = [&](const std::string& text) {
    if (column + static_cast<int>(text.size()) - 1 > 80) return;
    put_text(column, text);
    column += static_cast<int>(text.size());
  };
  lay(token_text());
  bool first = true;
  for (;;) {
    next_token();
    if (at_line_end()) break;
    // The tokenizer took the space after the directive's name.
    if (first && g.token.token_class != kTokenSpace) lay(" ");
    first = false;
    lay(g.token.token_class == kTokenSpace ? " " : token_text());
  }
  display_line(std::string(g.output.line, kOutputLineLength));
  if (g.options.copy_comments) {
    write_line();
  } else {
    std::memset(g.output.line, ' ', kOutputLineLength);
    g.output.column = 7;
  }
}

// The name of a condition "!defined(NAME)" or "!defined NAME", else empty.
std::string negated_defined_name(const TokenList& line) {
  std::vector<const PpToken*> t;
  for (const PpToken& k : line)
    if (k.token_class != kTokenSpace) t.push_back(&k);
  bool parenthesised = t.size() == 5 && t[2]->text == "(" && t[4]->text == ")";
  if (!(t.size() == 3 || parenthesised) || t[0]->text != "!" || t[1]->text != "defined")
    return std::string();
  const PpToken* name = t[parenthesised ? 3 : 2];
  return name->token_class == kTokenIdentifier ? name->text : std::string();
}

void dispatch(const std::string& d) {
  if ((d != "#ifndef" && d != "#if") || cond.skipping) guard_directive(d, cond.depth, std::string());
  if (cond.skipping) {
    if (d == "#ifdef" || d == "#ifndef" || d == "#if") {
      open_group();
      group_state() = kNoBranchYet;
    } else if (d == "#elif") {
      elif_directive();
    } else if (d == "#else") {
      else_directive();
    } else if (d == "#endif") {
      endif_directive();
    }
    return;
  }
  if (d == "#include") {
    include_directive();
  } else if (d == "#ifdef") {
    open_tested_group(ifdef_test());
  } else if (d == "#ifndef") {
    next_non_space_token();
    guard_directive(d, cond.depth,
                    g.token.token_class == kTokenIdentifier ? token_text() : std::string());
    open_tested_group(!is_macro_token());
  } else if (d == "#if") {
    TokenList line = rest_of_line();
    guard_directive(d, cond.depth, negated_defined_name(line));
    open_tested_group(condition_value(line));
  } else if (d == "#elif") {
    elif_directive();
  } else if (d == "#else") {
    else_directive();
  } else if (d == "#endif") {
    endif_directive();
  } else if (d == "#define") {
    define_directive();
  } else if (d == "#undef") {
    undefine_directive();
  } else if (d == "#error") {
    error_directive();
  } else if (d == "#pragma") {
    pragma_directive();
  }
}

bool define_from_command_line(const std::string& name, const std::string& value) {
  return define_command_line_macro(name, value);
}

}  // namespace

bool condition_value(TokenList line) {
  resolve_defined(line);
  expand_line(line);
  convert_operands(line, false);
  if (!parentheses_balance(line)) {
    report_message(69);
    return false;
  }
  return evaluate_expression(line) != 0;
}

void handle_directive() {
  // With the comment echo on, the source tokens after a directive are
  // echoed into a comment line that the declaration collector starts when
  // the first of them comes; none is left pending here, so that a line
  // written next (a constant, the end of the block) is not turned into a
  // comment.
  dispatch(token_text());
}

bool skipping() { return cond.skipping; }
int conditional_depth() { return cond.depth; }
int pack_value() { return pack.value; }
int pack_saved_count() { return pack.count; }

void reset_preprocessor() {
  cond = Conditionals{};
  pack = PackState{};
  clear_macros();
  reset_include_guards();
  forget_searched_includes();
}

void install_preprocessor() {
  reset_preprocessor();
  pipeline.define_command_line_macro = define_from_command_line;
  pipeline.handle_directive = handle_directive;
  pipeline.skipping = skipping;
  pipeline.source_line = guard_line;
  pipeline.macro_count = macro_count;
}

}  // namespace qx::cvthdr
