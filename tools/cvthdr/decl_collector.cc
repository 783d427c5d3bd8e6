#include "tools/cvthdr/context.h"
#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/decl_parser.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/number_conversion.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pp_expand.h"
#include "tools/cvthdr/pp_macros.h"
#include "tools/cvthdr/pp_token.h"
#include "tools/cvthdr/tokenizer.h"

namespace qx::cvthdr {

namespace {

constexpr uint8_t kKeywordTypedef = 27, kKeywordUnion = 28, kKeywordStruct = 25,
                  kKeywordEnum = 11;

std::string current_text(Context& cx) {
  return std::string(reinterpret_cast<const char*>(cx.token.text), cx.token.length);
}

bool is_punctuator(Context& cx, char c) {
  return cx.token.token_class == kTokenPunctuator && cx.token.length == 1 && cx.token.text[0] == c;
}

bool previous_is(Context& cx, uint8_t cls, const char* text = nullptr) {
  if (cx.collector.tokens.empty()) return false;
  const DeclToken& last = cx.collector.tokens.back();
  return last.cls == cls && (text == nullptr || last.text == text);
}

// The last tokens are "(" name ")": a function's name in parentheses, as
// in "int (name)(void);".
bool after_parenthesised_name(Context& cx) {
  const std::vector<DeclToken>& t = cx.collector.tokens;
  size_t n = t.size();
  return n >= 3 && t[n - 1].cls == kTokenPunctuator && t[n - 1].text == ")" &&
         t[n - 2].cls == kTokenName && t[n - 3].cls == kTokenPunctuator && t[n - 3].text == "(";
}

// Whether `line` ends inside the arguments of a function-like macro call.
bool macro_call_left_open(Context& cx, const TokenList& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i].token_class != kTokenIdentifier) continue;
    const Macro* m = find_macro(cx, line[i].text);
    if (!m || m->kind != kMacroFunction) continue;
    size_t open = i + 1;
    if (open < line.size() && line[open].token_class == kTokenSpace) ++open;
    if (open >= line.size() || line[open].token_class != kTokenPunctuator || line[open].text != "(")
      continue;
    int depth = 0;
    size_t j = open;
    for (; j < line.size(); ++j) {
      if (line[j].token_class != kTokenPunctuator) continue;
      if (line[j].text == "(") ++depth;
      if (line[j].text == ")" && --depth == 0) break;
    }
    if (j >= line.size()) return true;
    i = j;
  }
  return false;
}

void clear(Context& cx) {
  cx.collector.state = kStateOther;
  cx.collector.depth = 0;
  cx.collector.bytes = 0;
  cx.collector.tokens.clear();
}

void store(Context& cx, const DeclToken& token) {
  int length = 2 + static_cast<int>(token.text.size());
  if (token.cls == kTokenValue) length = 6;
  if (token.cls == kTokenKeyword) length = 3;
  if (cx.collector.bytes + length > kDeclarationBufferLength) {
    report_message(cx, 58);
    return;
  }
  cx.collector.bytes += length;
  cx.collector.tokens.push_back(token);
}

void finish(Context& cx) {
  // The two buffers change places, so that both keep their room.
  std::vector<DeclToken>& tokens = cx.collector.spare;
  tokens.swap(cx.collector.tokens);
  uint8_t state = cx.collector.state;
  clear(cx);
  process_declaration(cx, state, tokens);
  tokens.clear();
}

bool comment_started(Context& cx) { return cx.output.line[0] == '*'; }

void start_comment(Context& cx) {
  put_text(cx, 1, "*");
  cx.output.column = 3;
}

// With the comment-echo flag: the source tokens go into comment lines
// ("*" in column 1, the text from column 3, at most to column 80). A line
// is started by the first token that needs one, so that no comment line
// is left pending in front of what is written next.
void echo_token(Context& cx) {
  uint8_t cls = cx.token.token_class;
  if (cls == kTokenEndOfInput) return;
  if (cls == kTokenEndOfLine) {
    if (comment_started(cx)) write_line(cx);
    return;
  }
  if (cls == kTokenSpace) {
    if (comment_started(cx) && cx.output.column > 3) put_text(cx, cx.output.column, " ");
    return;
  }
  std::string text = current_text(cx);
  if (!comment_started(cx)) start_comment(cx);
  if (cx.output.column + static_cast<int>(text.size()) - 1 > 80) {
    write_line(cx);
    start_comment(cx);
  }
  put_text(cx, cx.output.column, text);
}

}  // namespace

void write_echoed_comment(Context& cx) {
  if (cx.options.comment_echo && comment_started(cx)) write_line(cx);
}

void finish_pending_declaration(Context& cx) {
  if (!cx.collector.tokens.empty()) finish(cx);
}

uint8_t collector_state(Context& cx) { return cx.collector.state; }
int collector_depth(Context& cx) { return cx.collector.depth; }

void collect_token(Context& cx) {
  if (cx.options.comment_echo) echo_token(cx);
  uint8_t cls = cx.token.token_class;
  if (cls == kTokenEndOfLine || cls == kTokenSpace || cls == kTokenEndOfInput) return;
  // The empty token of a -D macro without a value takes no place.
  if (cls == kTokenOther && cx.token.length == 0) return;
  if (cls == kTokenDirective || cls == kTokenHashOperator) {
    std::string text = current_text(cx);
    report_message(cx, 47, &text);
    return;
  }
  // Inside the body of a function definition nothing is kept but the
  // bracket depth.
  bool in_body = cx.collector.state == kStateFunctionDefinition && cx.collector.depth > 0;
  DeclToken token{cls, current_text(cx), 0, 0};
  if (is_punctuator(cx, '(') || is_punctuator(cx, '[') || is_punctuator(cx, '{')) {
    if (cx.collector.depth == 0) {
      uint8_t s = cx.collector.state;
      if (is_punctuator(cx, '(') && (previous_is(cx, kTokenName) || after_parenthesised_name(cx)) &&
          (s == kStateOther || s == kStateUnion || s == kStateStruct || s == kStateEnum))
        cx.collector.state = kStatePlainFunction;
      else if (is_punctuator(cx, '{') && s == kStatePlainFunction)
        cx.collector.state = kStateFunctionDefinition;
    }
    if (!in_body) store(cx, token);
    ++cx.collector.depth;
    return;
  }
  if (is_punctuator(cx, ')') || is_punctuator(cx, ']') || is_punctuator(cx, '}')) {
    if (cx.collector.depth > 0) --cx.collector.depth;
    if (!(in_body && cx.collector.depth > 0)) store(cx, token);
    if (is_punctuator(cx, '}') && cx.collector.depth == 0 &&
        (cx.collector.state == kStatePlainFunction ||
         cx.collector.state == kStateFunctionDefinition))
      finish(cx);
    return;
  }
  if (in_body) return;
  if (is_punctuator(cx, ';') && cx.collector.depth == 0) {
    switch (cx.collector.state) {
      case kStatePlainFunction:
        if (previous_is(cx, kTokenPunctuator, ")")) {
          cx.collector.state = kStateFunctionDeclaration;
          finish(cx);
        } else {
          cx.collector.state = kStateFunctionDefinition;
          store(cx, token);
        }
        return;
      case kStateFunctionDefinition:
        store(cx, token);
        return;
      default:
        finish(cx);
        return;
    }
  }
  if (cls == kTokenIdentifier) {
    if (classify_keyword(cx)) {
      token.cls = kTokenKeyword;
      token.code = cx.token.text[0];
      uint8_t s = cx.collector.state;
      bool starts_declaration = token.code == kKeywordTypedef || token.code == kKeywordStruct ||
                                token.code == kKeywordUnion || token.code == kKeywordEnum;
      if (cx.collector.depth == 0 && s == kStatePlainFunction && starts_declaration &&
          previous_is(cx, kTokenPunctuator, ")")) {
        // A macro call without its ";" (a name the preprocessor does not
        // know, on a line of its own): only the call is lost, and the
        // declaration this keyword starts is read as one of its own.
        report_message(cx, 42);
        clear(cx);
        s = cx.collector.state;
      }
      if (cx.collector.depth == 0) {
        // The kind is taken from the first of these keywords of a data
        // declaration; function states and typedefs keep theirs.
        if (s == kStateOther || s == kStateUnion || s == kStateStruct || s == kStateEnum) {
          if (token.code == kKeywordTypedef)
            cx.collector.state = kStateTypedef;
          else if (token.code == kKeywordUnion)
            cx.collector.state = kStateUnion;
          else if (token.code == kKeywordStruct)
            cx.collector.state = kStateStruct;
          else if (token.code == kKeywordEnum)
            cx.collector.state = kStateEnum;
        }
      } else if (token.code == kKeywordTypedef && s >= kStateTypedef) {
        report_message(cx, 46);
        cx.collector.tokens.clear();
        cx.collector.bytes = 0;
        cx.collector.depth = 0;
        cx.collector.state = kStateTypedef;
      }
    } else {
      token.cls = kTokenName;
    }
    store(cx, token);
    return;
  }
  if (cls == kTokenNumber || cls == kTokenCharacter) {
    convert_current_token(cx);
    token.cls = cx.token.token_class;
    if (token.cls == kTokenValue) token.value = token_value(cx);
  } else if (cls == kTokenValue) {
    token.value = cx.collector.list_value;
  }
  store(cx, token);
}

void collect_declaration(Context& cx) {
  // The line with its macros expanded, token by token. A call of a
  // function-like macro whose arguments go on past the line's end takes
  // the next lines in, up to one that starts with a directive.
  TokenList line{current_token(cx)};
  for (;;) {
    if (cx.token.token_class != kTokenEndOfLine && cx.token.token_class != kTokenEndOfInput) {
      TokenList rest = rest_of_line(cx);
      line.insert(line.end(), rest.begin(), rest.end());
    }
    if (cx.token.token_class != kTokenEndOfLine || !macro_call_left_open(cx, line) ||
        line.size() > static_cast<size_t>(kArgumentAreaLength) || stopping(cx))
      break;
    if (cx.options.comment_echo) echo_token(cx);
    next_token(cx);
    if (cx.token.token_class == kTokenDirective || cx.token.token_class == kTokenEndOfInput) break;
    PpToken space;
    space.token_class = kTokenSpace;
    space.text = " ";
    line.push_back(space);
    line.push_back(current_token(cx));
  }
  uint8_t end_class = cx.token.token_class;
  Token directive = cx.token;  // a directive that ended the taking of lines
  expand_line(cx, line);
  for (const PpToken& t : line) {
    if (stopping(cx)) return;
    cx.token.token_class = t.token_class;
    cx.token.length =
        static_cast<uint8_t>(t.text.size() < kTokenLength ? t.text.size() : kTokenLength);
    for (int i = 0; i < cx.token.length; ++i) cx.token.text[i] = static_cast<uint8_t>(t.text[i]);
    cx.collector.list_value = t.value;
    collect_token(cx);
  }
  // The line's end (or that directive) stays current for the driver.
  if (end_class == kTokenDirective) {
    cx.token = directive;
    return;
  }
  cx.token.token_class = end_class;
  cx.token.length = 0;
  if (cx.options.comment_echo) echo_token(cx);
}

}  // namespace qx::cvthdr
