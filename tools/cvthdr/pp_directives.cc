/*
 * Carries out preprocessor directives on the token stream. handle_directive passes the current
 * directive token to dispatch, which only keeps track of the conditional groups while lines are
 * being skipped and otherwise calls the directive's handler. The handlers read on through the
 * shared cx.token, so each step starts from the token the one before it left. Groups, pack state
 * and macros live in the context and last from one directive to the next until reset_preprocessor.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pp_directives.h"
#include "tools/cvthdr/pp_expand.h"
#include "tools/cvthdr/pp_expression.h"
#include "tools/cvthdr/pp_include_guard.h"
#include "tools/cvthdr/pp_macros.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/tokenizer.h"
#include "tools/cvthdr/type_table.h"

namespace qx::cvthdr {

namespace {

std::string token_text(Context& cx) {
  return std::string(reinterpret_cast<const char*>(cx.token.text), cx.token.length);
}

bool at_line_end(Context& cx) {
  // A stopping run also counts as the line's end, so that loops reading up to it finish.
  return cx.token.token_class == kTokenEndOfLine || cx.token.token_class == kTokenEndOfInput ||
         stopping(cx);
}

void skip_to_line_end(Context& cx) {
  while (!at_line_end(cx)) next_token(cx);
}

// The slot at `depth` belongs to the innermost open group; slot 0 has no group, because the first
// one opened gets depth 1.
uint8_t& group_state(Context& cx) { return cx.cond.state[static_cast<size_t>(cx.cond.depth)]; }

void open_group(Context& cx) {
  ++cx.cond.depth;
  if (cx.cond.state.size() <= static_cast<size_t>(cx.cond.depth))
    cx.cond.state.resize(cx.cond.depth + 1);
}

// Opens a group whose opening test gave `taken`.
void open_tested_group(Context& cx, bool taken) {
  open_group(cx);
  if (taken) {
    group_state(cx) = kBranchTaken;
  } else {
    // skip_depth records which group began the skipping, so that the #else or #endif of a group
    // nested in the skipped text does not end it.
    cx.cond.skipping = true;
    cx.cond.skip_depth = cx.cond.depth;
    group_state(cx) = kNoBranchYet;
  }
}

bool is_macro_token(Context& cx) {
  return cx.token.token_class == kTokenIdentifier && find_macro(cx, token_text(cx)) != nullptr;
}

// The test of "#ifdef": one name, or "(" names joined by "||" ")".
bool ifdef_test(Context& cx) {
  next_non_space_token(cx);
  if (!(cx.token.token_class == kTokenPunctuator && token_text(cx) == "("))
    return is_macro_token(cx);
  for (;;) {
    // Names are tried from left to right until one is a macro; "||" is passed over because it is
    // neither a macro nor an end.
    next_non_space_token(cx);
    if (at_line_end(cx)) return false;
    if (is_macro_token(cx)) return true;
    std::string t = token_text(cx);
    if (t == ")" || t == "&&") return false;
  }
}

// The condition is evaluated only when no branch was taken yet and this group itself began the
// skipping; inside text skipped by an outer group it is not looked at. Once a branch was taken,
// the rest of the group is skipped.
void elif_directive(Context& cx) {
  uint8_t& s = group_state(cx);
  if (s == kNoBranchYet) {
    if (cx.cond.skipping && cx.cond.skip_depth == cx.cond.depth &&
        condition_value(cx, rest_of_line(cx))) {
      cx.cond.skipping = false;
      s = kElifTaken;
    }
    return;
  }
  if (!cx.cond.skipping) {
    cx.cond.skipping = true;
    cx.cond.skip_depth = cx.cond.depth;
  }
  s = kBranchTaken;
}

void else_directive(Context& cx) {
  uint8_t& s = group_state(cx);
  // Skipping that an outer group began meets neither test and goes on unchanged.
  if (cx.cond.skipping && cx.cond.skip_depth == cx.cond.depth) {
    if (s == kNoBranchYet) cx.cond.skipping = false;
  } else if (!cx.cond.skipping) {
    cx.cond.skipping = true;
    cx.cond.skip_depth = cx.cond.depth;
  }
  s = kBranchTaken;
}

void endif_directive(Context& cx) {
  if (cx.cond.skipping && (cx.cond.skip_depth == cx.cond.depth || group_state(cx) == kElifTaken))
    cx.cond.skipping = false;
  // Groups inside skipped text are counted down too, since dispatch opened them with open_group.
  --cx.cond.depth;
}

// "defined NAME" and "defined ( NAME )" become the number 1 or 0.
void resolve_defined(Context& cx, TokenList& line) {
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
    // The name is looked up before condition_value expands the line, because expansion would
    // replace the name itself: with A defined as 5, "defined(A)" has to give 1 and not turn into
    // "defined(5)".
    n.text = find_macro(cx, line[j].text) ? "1" : "0";
    out.push_back(n);
    if (parenthesised) {
      size_t k = skip_space(j + 1);
      if (k < line.size() && line[k].text == ")") j = k;
    }
    i = j;
  }
  line.swap(out);
}

void apply_pack(Context& cx, int value) {
  cx.pack.value = value;
  if (value == 0) {
    restore_type_table(cx);
    return;
  }
  // Each alignment is capped at the pack value, as C compilers pack.
  for (int t = kShort; t <= kPointer; ++t) {
    // The cap starts from the saved table, not the current one, so a larger value can undo a
    // smaller: a natural alignment of 4 becomes 2 under pack(2) and 4 again under pack(8).
    int natural = cx.saved_types.alignment(t);
    set_type_alignment(cx, t, static_cast<uint32_t>(std::min(natural, value)));
  }
}

// Only these texts are handed to std::stoi, which would throw on a word.
bool is_pack_number(const std::string& s) {
  return s == "1" || s == "2" || s == "4" || s == "8" || s == "16";
}

void pragma_directive(Context& cx) {
  if (!cx.options.load_modifiers && !cx.options.load_capitalised) return;
  next_non_space_token(cx);
  std::string word = token_text(cx);
  if (word != "pack" && word != "PACK") return;
  next_non_space_token(cx);
  if (token_text(cx) != "(") return;
  next_token(cx);
  std::string argument = token_text(cx);
  if (cx.options.copy_comments) {
    put_text(cx, 1, "* #pragma pack(" + argument + ")");
    write_line(cx);
  }
  if (is_pack_number(argument)) {
    apply_pack(cx, std::stoi(argument));
  } else if (argument == ")") {
    apply_pack(cx, 0);
  } else if (argument == "push" || argument == "PUSH") {
    if (cx.pack.count < kPackStackDepth) cx.pack.saved[cx.pack.count++] = cx.pack.value;
    // "push, n" saves the current value, then applies n.
    next_non_space_token(cx);
    if (token_text(cx) == ",") {
      next_non_space_token(cx);
      if (is_pack_number(token_text(cx))) apply_pack(cx, std::stoi(token_text(cx)));
    }
  } else if (argument == "pop" || argument == "POP") {
    // A saved value of 0 brings the natural alignments back; a pop with nothing saved changes
    // nothing.
    if (cx.pack.count > 0) apply_pack(cx, cx.pack.saved[--cx.pack.count]);
  }
}

void include_directive(Context& cx) {
  uint8_t escapes = cx.token.escapes;
  // Cleared only while the name token is read and put back right after, as the name may hold
  // backslashes, which the separator step further down deals with.
  cx.token.escapes = 0;
  next_non_space_token(cx);
  cx.token.escapes = escapes;
  // Stays the name when the line gives neither a string nor "<".
  std::string name = "Unknown";
  NameForm form = NameForm::kAngle;
  PpToken first = current_token(cx);
  if (first.token_class == kTokenIdentifier) {
    const Macro* m = find_macro(cx, first.text);
    // Only the body's first token replaces the name, while cx.token still holds the macro's own
    // name; the "<" case below uses that to find the body again.
    if (m && !m->body.empty()) first = m->body[0];
  }
  if (first.token_class == kTokenString) {
    name = first.text.size() >= 2 ? first.text.substr(1, first.text.size() - 2) : "";
    form = NameForm::kQuoted;
  } else if (first.text == "<") {
    name.clear();
    if (first.token_class == kTokenOperator && cx.token.token_class == kTokenOperator &&
        token_text(cx) == "<") {
      // Joined from the tokens of the line up to ">" or a space.
      for (;;) {
        next_token(cx);
        if (at_line_end(cx) || cx.token.token_class == kTokenSpace || token_text(cx) == ">") break;
        name += token_text(cx);
      }
    } else {
      // The "<" came from a macro body: its name follows in the body.
      const Macro* m = find_macro(cx, current_token(cx).text);
      for (size_t i = 1; m && i < m->body.size(); ++i) {
        const PpToken& t = m->body[i];
        if (t.token_class == kTokenSpace || t.text == ">") break;
        name += t.text;
      }
    }
  }
  if (cx.options.separator == '/') {
    std::replace(name.begin(), name.end(), '\\', '/');
  } else if (cx.options.os_type != 140) {
    std::replace(name.begin(), name.end(), '/', '\\');
  }
  // The rest of this line has to be read before push_source_file, while the including file is
  // still the source.
  skip_to_line_end(cx);
  if (stopping(cx)) return;
  guard_include(cx, searched_include_key(name, form));
  std::string known = searched_include_path(cx, name, form);
  // A file found to be guarded and defined already is not opened again, only noted one level
  // deeper.
  if (!known.empty() && guarded_and_defined(cx, known)) {
    note_skipped_include(cx, known, include_depth(cx) + 1);
    return;
  }
  if (!push_source_file(cx)) return;
  OpenResult opened = open_with_search(cx, name, form);
  // An ignored file takes the push back, so that reading goes on in the including file.
  if (opened == OpenResult::kIgnored) undo_push_source_file(cx);
  if (opened == OpenResult::kOpened) guard_file_opened(cx, field_text(cx.names.input));
}

void error_directive(Context& cx) {
  // Sends out the line laid so far, so that the message text does not mix with it.
  write_line(cx);
  std::memset(cx.output.line, ' ', kOutputLineLength);
  int column = 1;
  auto lay = [&](const std::string& text) {
    // A piece that would pass column 80 is left out whole: at column 75 six characters fit and
    // seven do not. A later, shorter piece can still be laid.
    if (column + static_cast<int>(text.size()) - 1 > 80) return;
    put_text(cx, column, text);
    column += static_cast<int>(text.size());
  };
  lay(token_text(cx));
  bool first = true;
  for (;;) {
    next_token(cx);
    if (at_line_end(cx)) break;
    // The tokenizer took the space after the directive's name.
    if (first && cx.token.token_class != kTokenSpace) lay(" ");
    first = false;
    lay(cx.token.token_class == kTokenSpace ? " " : token_text(cx));
  }
  display_line(cx, std::string(cx.output.line, kOutputLineLength));
  if (cx.options.copy_comments) {
    write_line(cx);
  } else {
    std::memset(cx.output.line, ' ', kOutputLineLength);
    cx.output.column = 7;
  }
}

// The name of a condition "!defined(NAME)" or "!defined NAME", else empty.
std::string negated_defined_name(const TokenList& line) {
  std::vector<const PpToken*> t;
  for (const PpToken& k : line)
    if (k.token_class != kTokenSpace) t.push_back(&k);
  // Spaces aside, the whole condition must be 3 or 5 tokens, so "!defined(A) && B" gives an empty
  // name.
  bool parenthesised = t.size() == 5 && t[2]->text == "(" && t[4]->text == ")";
  if (!(t.size() == 3 || parenthesised) || t[0]->text != "!" || t[1]->text != "defined")
    return std::string();
  const PpToken* name = t[parenthesised ? 3 : 2];
  return name->token_class == kTokenIdentifier ? name->text : std::string();
}

void dispatch(Context& cx, const std::string& d) {
  // Outside skipped text, #ifndef and #if make this call themselves once the tested name is read;
  // all other cases make it here, without a name. The depth passed is the one before the directive
  // changes it.
  if ((d != "#ifndef" && d != "#if") || cx.cond.skipping)
    guard_directive(cx, d, cx.cond.depth, std::string());
  if (cx.cond.skipping) {
    if (d == "#ifdef" || d == "#ifndef" || d == "#if") {
      // The group is opened without evaluating its test, just so that its #endif pairs up with it.
      open_group(cx);
      group_state(cx) = kNoBranchYet;
    } else if (d == "#elif") {
      elif_directive(cx);
    } else if (d == "#else") {
      else_directive(cx);
    } else if (d == "#endif") {
      endif_directive(cx);
    }
    return;
  }
  if (cx.cond.depth == 0 && (d == "#elif" || d == "#else" || d == "#endif")) {
    // Outside every group: reported, and the lines after it are read.
    report_message(cx, 18, &d);
    return;
  }
  if (d == "#include") {
    include_directive(cx);
  } else if (d == "#ifdef") {
    open_tested_group(cx, ifdef_test(cx));
  } else if (d == "#ifndef") {
    next_non_space_token(cx);
    guard_directive(cx, d, cx.cond.depth,
                    cx.token.token_class == kTokenIdentifier ? token_text(cx) : std::string());
    open_tested_group(cx, !is_macro_token(cx));
  } else if (d == "#if") {
    TokenList line = rest_of_line(cx);
    guard_directive(cx, d, cx.cond.depth, negated_defined_name(line));
    open_tested_group(cx, condition_value(cx, line));
  } else if (d == "#elif") {
    elif_directive(cx);
  } else if (d == "#else") {
    else_directive(cx);
  } else if (d == "#endif") {
    endif_directive(cx);
  } else if (d == "#define") {
    define_directive(cx);
  } else if (d == "#undef") {
    undefine_directive(cx);
  } else if (d == "#error") {
    error_directive(cx);
  } else if (d == "#pragma") {
    pragma_directive(cx);
  }
}

}  // namespace

// Works on its own copy of the line, because the steps rewrite it. Unbalanced parentheses give
// message 69 and count as false, so the branch is skipped.
bool condition_value(Context& cx, TokenList line) {
  resolve_defined(cx, line);
  expand_line(cx, line);
  convert_operands(cx, line, false);
  if (!parentheses_balance(line)) {
    report_message(cx, 69);
    return false;
  }
  return evaluate_wide_expression(cx, line) != 0;
}

void handle_directive(Context& cx) {
  // With the comment echo on, the source tokens after a directive are
  // echoed into a comment line that the declaration collector starts when
  // the first of them comes; none is left pending here, so that a line
  // written next (a constant, the end of the block) is not turned into a
  // comment.
  cx.reader.directive_depth = include_depth(cx);
  // The directive's name is copied out first, because the handlers replace the current token as
  // they read on.
  dispatch(cx, token_text(cx));
}

bool skipping(Context& cx) { return cx.cond.skipping; }
int conditional_depth(Context& cx) { return cx.cond.depth; }
int pack_value(Context& cx) { return cx.pack.value; }
int pack_saved_count(Context& cx) { return cx.pack.count; }

void reset_preprocessor(Context& cx) {
  cx.cond = Conditionals{};
  cx.pack = PackState{};
  cx.macros.clear();
  cx.guards = IncludeGuards{};
  cx.searched.clear();
}

}  // namespace qx::cvthdr
