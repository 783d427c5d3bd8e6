/*
 * Expands macros by copying a token list into a new one, pass after pass. expand_line drives up to
 * kExpansionPasses passes; expand_pass replaces the names that find_macro knows, and for a call it
 * gathers the arguments and has substitute build the body. substitute calls expand_line again on
 * arguments, so the two recurse. The new list replaces the line only once it is known to fit, and
 * the first pass hands back the old line so that a later overflow can undo everything.
 */
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/pp_expand.h"
#include "tools/cvthdr/pp_macros.h"

namespace qx::cvthdr {

namespace {

bool is_punct(const PpToken& t, const char* text) {
  return t.token_class == kTokenPunctuator && !t.text.empty() && t.text[0] == text[0] &&
         t.text == text;
}

// The arguments of a call whose "(" is at `open`; the position after the
// closing ")" in `*end`. False when the line ends before the ")".
bool collect_arguments(Context& cx, const TokenList& line, size_t open,
                       std::vector<TokenList>* args, size_t* end) {
  // The list starts with one empty argument, so "F()" passes one empty argument, not none.
  args->assign(1, TokenList{});
  int depth = 0;
  // This total runs over all arguments of the call, not per argument.
  int bytes = 0;
  bool reported_count = false, reported_length = false;
  for (size_t i = open + 1; i < line.size(); ++i) {
    const PpToken& t = line[i];
    if (is_punct(t, "(")) ++depth;
    if (is_punct(t, ")")) {
      // The opening "(" is not counted, so depth 0 is the level of the call itself: "F((a,b),c)"
      // has two arguments, "(a,b)" and "c".
      if (depth == 0) {
        *end = i + 1;
        for (TokenList& a : *args)
          while (!a.empty() && a.back().token_class == kTokenSpace) a.pop_back();
        return true;
      }
      --depth;
    }
    if (depth == 0 && is_punct(t, ",")) {
      if (args->size() < static_cast<size_t>(kMacroParameters)) {
        args->emplace_back();
        continue;
      }
      if (!reported_count) {
        report_message(cx, 66);
        reported_count = true;
      }
      // Further arguments join the tenth, comma and all.
    }
    TokenList& a = args->back();
    if (a.empty() && t.token_class == kTokenSpace) continue;
    int size = 2 + static_cast<int>(t.text.size());
    if (bytes + size > kArgumentAreaLength) {
      if (!reported_length) {
        report_message(cx, 67);
        reported_length = true;
      }
      // The token is dropped but the scan goes on, because the closing ")" must still be found; a
      // shorter token later may still fit.
      continue;
    }
    bytes += size;
    a.push_back(t);
  }
  return false;
}

// Token classes that may stand to the left of "##" when written in the body itself; what came from
// a parameter is not held to this.
bool joinable(const PpToken& t) {
  return t.token_class == kTokenIdentifier || t.token_class == kTokenNumber ||
         t.token_class == kTokenCharacter || t.token_class == kTokenString;
}

bool is_paste(const PpToken& t) { return t.token_class == kTokenHashOperator && t.text == "##"; }
bool is_stringify(const PpToken& t) { return t.token_class == kTokenHashOperator && t.text == "#"; }

// The body of `m` with its parameters replaced by `args`: an argument is
// fully expanded first, as C does, unless "#" or "##" stands next to it.
TokenList substitute(Context& cx, const Macro& m, const std::vector<TokenList>& args) {
  auto argument = [&](const PpToken& p) -> TokenList {
    // A parameter token carries its argument index as the first byte of its text. A parameter
    // without an argument gives an empty list.
    size_t n = static_cast<uint8_t>(p.text[0]);
    return n < args.size() ? args[n] : TokenList{};
  };
  std::vector<TokenList> expanded(args.size());
  std::vector<bool> expanded_yet(args.size(), false);
  auto expanded_argument = [&](const PpToken& p) -> TokenList {
    size_t n = static_cast<uint8_t>(p.text[0]);
    if (n >= args.size()) return TokenList{};
    // Expanded on first use and kept, so a parameter that occurs twice is expanded, and its
    // messages reported, once.
    if (!expanded_yet[n]) {
      expanded[n] = args[n];
      expand_line(cx, expanded[n]);
      expanded_yet[n] = true;
    }
    return expanded[n];
  };
  TokenList out;
  bool last_from_parameter = false;
  const TokenList& b = m.body;
  for (size_t i = 0; i < b.size(); ++i) {
    const PpToken& t = b[i];
    // The parameter must follow "#" directly; otherwise "#" is copied like another token. The
    // argument is taken unexpanded.
    if (is_stringify(t) && i + 1 < b.size() && b[i + 1].token_class == kTokenParameter) {
      PpToken s;
      s.token_class = kTokenString;
      s.text = "\"";
      for (const PpToken& a : argument(b[i + 1])) s.text += a.text;
      s.text += "\"";
      out.push_back(s);
      ++i;
      last_from_parameter = false;
      continue;
    }
    if (is_paste(t)) {
      while (!out.empty() && out.back().token_class == kTokenSpace) out.pop_back();
      size_t next = i + 1;
      while (next < b.size() && b[next].token_class == kTokenSpace) ++next;
      // Spaces before "##" are already off `out`, so its last token is the left operand.
      if (out.empty() || next >= b.size() || !(last_from_parameter || joinable(out.back()))) {
        report_message(cx, 68);
        // The loop's own step then lands on `next`, so the right operand is handled as an ordinary
        // token.
        i = next - 1;  // the operator (and the space after it) dropped
        continue;
      }
      TokenList right;
      if (b[next].token_class == kTokenParameter) {
        right = argument(b[next]);
      } else {
        right.push_back(b[next]);
      }
      // Only the first token of the right side is glued on: x ## p with p = "1 + 2" gives "x1",
      // "+", "2". An empty argument leaves the left token alone.
      if (!right.empty()) {
        PpToken& left = out.back();
        // The left token otherwise keeps its class, so a pasted identifier can be found as a macro
        // in the next pass. A string on the right wins: L ## "ab" becomes the string L"ab".
        if (right[0].token_class == kTokenString) left.token_class = kTokenString;
        left.text += right[0].text;
        out.insert(out.end(), right.begin() + 1, right.end());
      }
      last_from_parameter = false;
      i = next;
      continue;
    }
    if (t.token_class == kTokenParameter) {
      size_t next = i + 1;
      while (next < b.size() && b[next].token_class == kTokenSpace) ++next;
      // The operand of a following "##" must go in unexpanded, so the look ahead skips spaces to
      // find the operator.
      bool pasted = next < b.size() && is_paste(b[next]);
      TokenList a = pasted ? argument(t) : expanded_argument(t);
      out.insert(out.end(), a.begin(), a.end());
      last_from_parameter = true;
      continue;
    }
    out.push_back(t);
    last_from_parameter = false;
  }
  return out;
}

// kNothing means that no further pass is needed, not that the line is unchanged: literal-valued
// and empty macros may have been replaced.
enum class Pass { kNothing, kExpanded, kTooLong };

// One pass: whether something was expanded, or the line grew past the
// limit (the line is then left as it was). `original`, when given, takes
// the line as it was before an expansion.
Pass expand_pass(Context& cx, TokenList& line, bool functions, TokenList* original) {
  // Most lines name no macro: they are left as they are.
  size_t first = 0;
  const Macro* first_macro = nullptr;
  for (; first < line.size(); ++first)
    if (line[first].token_class == kTokenIdentifier &&
        (first_macro = find_macro(cx, line[first].text)) != nullptr)
      break;
  if (first_macro == nullptr) {
    join_strings(line);
    return Pass::kNothing;
  }
  TokenList out(line.begin(), line.begin() + static_cast<long>(first));
  out.reserve(line.size() + 16);
  bool expanded = false;
  for (size_t i = first; i < line.size(); ++i) {
    // `line` is untouched up to the swap below, so returning here leaves it as it was. The check
    // after the loop covers what the last token added.
    if (out.size() > static_cast<size_t>(kExpandedLineTokens)) return Pass::kTooLong;
    const PpToken& t = line[i];
    const Macro* m = i == first                          ? first_macro
                     : t.token_class == kTokenIdentifier ? find_macro(cx, t.text)
                                                         : nullptr;
    if (!m) {
      out.push_back(t);
      continue;
    }
    switch (m->kind) {
      case kMacroCommandLineEmpty:
      case kMacroString:
      case kMacroCharacter:
      case kMacroNumber:
        // A literal cannot name another macro, so `expanded` stays as it is and no new pass is
        // asked for.
        out.push_back(m->body.empty() ? PpToken{} : m->body[0]);
        break;
      case kMacroEmpty:
        break;
      case kMacroTooLong:
        report_message(cx, 65, &t.text);
        out.push_back(t);
        break;
      case kMacroFunction: {
        size_t open = i + 1;
        if (open < line.size() && line[open].token_class == kTokenSpace) ++open;
        std::vector<TokenList> args;
        size_t end = 0;
        // Without a complete call the name is copied as an ordinary token, and the tokens after it
        // are scanned as usual.
        if (!functions || open >= line.size() || !is_punct(line[open], "(") ||
            !collect_arguments(cx, line, open, &args, &end)) {
          out.push_back(t);
          break;
        }
        TokenList body = substitute(cx, *m, args);
        out.insert(out.end(), body.begin(), body.end());
        // The loop's step moves on to the token after the closing ")".
        i = end - 1;
        expanded = true;
        break;
      }
      default:
        out.insert(out.end(), m->body.begin(), m->body.end());
        expanded = true;
        break;
    }
  }
  if (out.size() > static_cast<size_t>(kExpandedLineTokens)) return Pass::kTooLong;
  line.swap(out);
  // After the first swap `out` holds the old line, which is what the caller needs to restore.
  if (original) original->swap(out);
  join_strings(line);
  return expanded ? Pass::kExpanded : Pass::kNothing;
}

}  // namespace

void join_strings(TokenList& line) {
  bool adjacent = false;
  // Looks for a neighbouring pair first, so that a line without one is not copied.
  for (size_t i = 0; i + 1 < line.size() && !adjacent; ++i) {
    if (line[i].token_class != kTokenString) continue;
    size_t next = i + 1;
    if (next < line.size() && line[next].token_class == kTokenSpace) ++next;
    adjacent = next < line.size() && line[next].token_class == kTokenString;
  }
  if (!adjacent) return;
  TokenList out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    PpToken t = line[i];
    if (t.token_class == kTokenString) {
      for (;;) {
        size_t next = i + 1;
        if (next < line.size() && line[next].token_class == kTokenSpace) ++next;
        if (next >= line.size() || line[next].token_class != kTokenString) break;
        auto inner = [](const std::string& s) {
          // Strips the quotes and a leading L: L"ab" has five characters, and from position 2 the
          // two in the middle remain.
          size_t from = !s.empty() && s[0] == 'L' ? 2 : 1;
          return s.size() > from ? s.substr(from, s.size() - from - 1) : std::string();
        };
        std::string text = "\"" + inner(t.text) + inner(line[next].text);
        // The opening quote is counted in `text` and the closing one is added afterwards, so the
        // literal has at most 400 characters with both quotes.
        if (text.size() > static_cast<size_t>(kJoinedStringLength - 1))
          text.resize(kJoinedStringLength - 1);
        t.text = text + "\"";
        i = next;
      }
    }
    out.push_back(t);
  }
  line.swap(out);
}

void expand_line(Context& cx, TokenList& line, bool functions) {
  TokenList original;
  // Nothing records which macros are being expanded; the pass limit is what stops one that names
  // itself. With x defined as "x + 1", the line "x" ends with six "+ 1".
  for (int pass = 0; pass < kExpansionPasses; ++pass) {
    Pass p = expand_pass(cx, line, functions, pass == 0 ? &original : nullptr);
    if (p == Pass::kNothing) return;
    if (p == Pass::kTooLong) {
      report_message(cx, 20);
      // If the first pass fails, `line` is still intact and `original` is empty, so swapping then
      // would wipe the line.
      if (pass > 0) line.swap(original);
      return;
    }
  }
}

}  // namespace qx::cvthdr
