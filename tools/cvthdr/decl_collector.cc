#include "tools/cvthdr/decl_collector.h"

#include "tools/cvthdr/decl_parser.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/number_conversion.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pp_expand.h"
#include "tools/cvthdr/pp_token.h"
#include "tools/cvthdr/state.h"
#include "tools/cvthdr/tokenizer.h"

namespace qx::cvthdr {

namespace {

struct Collector {
  uint8_t state = kStateOther;
  int depth = 0;
  int bytes = 0;
  std::vector<DeclToken> tokens;
};

Collector collector;
uint32_t list_value;  // the value of a class-15 token handed over by macro expansion

constexpr uint8_t kKeywordTypedef = 27, kKeywordUnion = 28, kKeywordStruct = 25,
                  kKeywordEnum = 11;

std::string current_text() {
  return std::string(reinterpret_cast<const char*>(g.token.text), g.token.length);
}

bool is_punctuator(char c) {
  return g.token.token_class == kTokenPunctuator && g.token.length == 1 && g.token.text[0] == c;
}

bool previous_is(uint8_t cls, const char* text = nullptr) {
  if (collector.tokens.empty()) return false;
  const DeclToken& last = collector.tokens.back();
  return last.cls == cls && (text == nullptr || last.text == text);
}

void clear() {
  collector.state = kStateOther;
  collector.depth = 0;
  collector.bytes = 0;
  collector.tokens.clear();
}

void store(const DeclToken& token) {
  int length = 2 + static_cast<int>(token.text.size());
  if (token.cls == kTokenValue) length = 6;
  if (token.cls == kTokenKeyword) length = 3;
  if (collector.bytes + length > kDeclarationBufferLength) {
    report_message(58);
    return;
  }
  collector.bytes += length;
  collector.tokens.push_back(token);
}

void finish() {
  // The two buffers change places, so that both keep their room.
  static std::vector<DeclToken> tokens;
  tokens.swap(collector.tokens);
  uint8_t state = collector.state;
  clear();
  process_declaration(state, tokens);
  tokens.clear();
}

bool comment_started() { return g.output.line[0] == '*'; }

void start_comment() {
  put_text(1, "*");
  g.output.column = 3;
}

// With the comment-echo flag: the source tokens go into comment lines
// ("*" in column 1, the text from column 3, at most to column 80). A line
// is started by the first token that needs one, so that no comment line
// is left pending in front of what is written next.
void echo_token() {
  uint8_t cls = g.token.token_class;
  if (cls == kTokenEndOfInput) return;
  if (cls == kTokenEndOfLine) {
    if (comment_started()) write_line();
    return;
  }
  if (cls == kTokenSpace) {
    if (comment_started() && g.output.column > 3) put_text(g.output.column, " ");
    return;
  }
  std::string text = current_text();
  if (!comment_started()) start_comment();
  if (g.output.column + static_cast<int>(text.size()) - 1 > 80) {
    write_line();
    start_comment();
  }
  put_text(g.output.column, text);
}

}  // namespace

void write_echoed_comment() {
  if (g.options.comment_echo && comment_started()) write_line();
}

void reset_collector() { clear(); }

void finish_pending_declaration() {
  if (!collector.tokens.empty()) finish();
}

uint8_t collector_state() { return collector.state; }
int collector_depth() { return collector.depth; }
const std::vector<DeclToken>& collected_tokens() { return collector.tokens; }

void collect_token() {
  if (g.options.comment_echo) echo_token();
  uint8_t cls = g.token.token_class;
  if (cls == kTokenEndOfLine || cls == kTokenSpace || cls == kTokenEndOfInput) return;
  // The empty token of a -D macro without a value takes no place.
  if (cls == kTokenOther && g.token.length == 0) return;
  if (cls == kTokenDirective || cls == kTokenHashOperator) {
    std::string text = current_text();
    report_message(47, &text);
    return;
  }
  // Inside the body of a function definition nothing is kept but the
  // bracket depth.
  bool in_body = collector.state == kStateFunctionDefinition && collector.depth > 0;
  DeclToken token{cls, current_text(), 0, 0};
  if (is_punctuator('(') || is_punctuator('[') || is_punctuator('{')) {
    if (collector.depth == 0) {
      uint8_t s = collector.state;
      if (is_punctuator('(') && previous_is(kTokenName) &&
          (s == kStateOther || s == kStateUnion || s == kStateStruct || s == kStateEnum))
        collector.state = kStatePlainFunction;
      else if (is_punctuator('{') && s == kStatePlainFunction)
        collector.state = kStateFunctionDefinition;
    }
    if (!in_body) store(token);
    ++collector.depth;
    return;
  }
  if (is_punctuator(')') || is_punctuator(']') || is_punctuator('}')) {
    if (collector.depth > 0) --collector.depth;
    if (!(in_body && collector.depth > 0)) store(token);
    if (is_punctuator('}') && collector.depth == 0 &&
        (collector.state == kStatePlainFunction || collector.state == kStateFunctionDefinition))
      finish();
    return;
  }
  if (in_body) return;
  if (is_punctuator(';') && collector.depth == 0) {
    switch (collector.state) {
      case kStatePlainFunction:
        if (previous_is(kTokenPunctuator, ")")) {
          collector.state = kStateFunctionDeclaration;
          finish();
        } else {
          collector.state = kStateFunctionDefinition;
          store(token);
        }
        return;
      case kStateFunctionDefinition:
        store(token);
        return;
      default:
        finish();
        return;
    }
  }
  if (cls == kTokenIdentifier) {
    if (classify_keyword()) {
      token.cls = kTokenKeyword;
      token.code = g.token.text[0];
      uint8_t s = collector.state;
      if (collector.depth == 0) {
        // The kind is taken from the first of these keywords of a data
        // declaration; function states and typedefs keep theirs.
        if (s == kStateOther || s == kStateUnion || s == kStateStruct || s == kStateEnum) {
          if (token.code == kKeywordTypedef) collector.state = kStateTypedef;
          else if (token.code == kKeywordUnion) collector.state = kStateUnion;
          else if (token.code == kKeywordStruct) collector.state = kStateStruct;
          else if (token.code == kKeywordEnum) collector.state = kStateEnum;
        }
      } else if (token.code == kKeywordTypedef && s >= kStateTypedef) {
        report_message(46);
        collector.tokens.clear();
        collector.bytes = 0;
        collector.depth = 0;
        collector.state = kStateTypedef;
      }
    } else {
      token.cls = kTokenName;
    }
    store(token);
    return;
  }
  if (cls == kTokenNumber || cls == kTokenCharacter) {
    convert_current_token();
    token.cls = g.token.token_class;
    if (token.cls == kTokenValue) token.value = token_value();
  } else if (cls == kTokenValue) {
    token.value = list_value;
  }
  store(token);
}

void collect_declaration() {
  // The line with its macros expanded, token by token.
  TokenList line{current_token()};
  if (g.token.token_class != kTokenEndOfLine && g.token.token_class != kTokenEndOfInput) {
    TokenList rest = rest_of_line();
    line.insert(line.end(), rest.begin(), rest.end());
  }
  uint8_t end_class = g.token.token_class;
  expand_line(line);
  for (const PpToken& t : line) {
    if (stopping()) return;
    g.token.token_class = t.token_class;
    g.token.length = static_cast<uint8_t>(t.text.size() < kTokenLength ? t.text.size() : kTokenLength);
    for (int i = 0; i < g.token.length; ++i) g.token.text[i] = static_cast<uint8_t>(t.text[i]);
    list_value = t.value;
    collect_token();
  }
  // The line's end stays current for the driver.
  g.token.token_class = end_class;
  g.token.length = 0;
  if (g.options.comment_echo) echo_token();
}

}  // namespace qx::cvthdr
