#include "tools/cvthdr/tokenizer.h"

#include "library/case_conversion.h"
#include "tools/cvthdr/char_filter.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

namespace {

Token& t() { return g.token; }

// advance, append and take run for nearly every character: inline.
inline void advance() {
  Token& k = t();
  k.previous = k.current;
  if (k.held) {
    k.current = k.held;
    k.held = 0;
  } else {
    k.current = filtered_char();
  }
}

inline void append(uint8_t c) {
  Token& k = t();
  if (k.length < kTokenLength) k.text[k.length++] = c;
}

// Appends the current character and moves on.
inline void take() {
  append(t().current);
  advance();
}

constexpr bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(uint8_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(uint8_t c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Sets of characters as tables, for the loops over a name or a number.
struct CharacterSet {
  bool has[256];
  constexpr explicit CharacterSet(char extra) : has() {
    for (int c = 0; c < 256; ++c) has[c] = is_letter(c) || is_digit(c) || c == extra;
  }
  bool operator()(uint8_t c) const { return has[c]; }
};
constexpr CharacterSet kNameCharacters('_');
constexpr CharacterSet kNumberCharacters('.');

// Takes the current character and those after it while they are in `run`,
// leaving the first other one current. Those characters pass the filter
// unchanged, so while the reader has them in its buffer they are taken
// from there directly instead of one filter call each.
void take_run(const CharacterSet& run) {
  Token& k = t();
  while (run(k.current)) {
    if (k.held == 0 && raw_byte_ready()) {
      Reader& rd = g.reader;
      const uint8_t* p = rd.buffer + rd.position - 1;
      const uint8_t* end = rd.buffer + rd.filled;
      if (p < end && run(*p)) {
        uint8_t c = k.current;
        int length = k.length;
        do {
          if (length < kTokenLength) k.text[length++] = c;
          c = *p++;
        } while (p < end && run(*p));
        k.length = static_cast<uint8_t>(length);
        k.current = c;
        rd.position = static_cast<int>(p - rd.buffer) + 1;
        g.filter.previous = c;
      }
    }
    take();
  }
}

void lower_text(int from) {
  Token& k = t();
  if (k.length > from) g.return_code = CBL_TOLOWER(k.text + from, k.length - from);
}

// After a backslash inside a literal: the character it stands for.
void escape_sequence() {
  advance();
  uint8_t c = t().current;
  switch (c) {
    case '"': case '\'': case '?': case '\\': take(); return;
    case 'a': append(7); advance(); return;
    case 'b': append(8); advance(); return;
    case 'f': append(12); advance(); return;
    case 'n': append(10); advance(); return;
    case 'r': append(13); advance(); return;
    case 't': append(9); advance(); return;
    case 'v': append(11); advance(); return;
    default: break;
  }
  if (c == 'x') {
    advance();
    if (!is_hex(t().current)) {
      append(0);
      return;
    }
    // One byte per two digits, while digits follow.
    while (is_hex(t().current)) {
      int value = hex_value(t().current);
      advance();
      if (is_hex(t().current)) {
        value = value * 16 + hex_value(t().current);
        advance();
      }
      append(static_cast<uint8_t>(value));
    }
    return;
  }
  if (is_digit(c)) {
    int value = 0;
    for (int i = 0; i < 3 && is_digit(t().current); ++i) {
      value = value * 8 + (t().current - '0');
      advance();
    }
    append(static_cast<uint8_t>(value));
    return;
  }
  // Anything else: a zero byte, and the character is read normally.
  append(0);
}

void literal() {
  Token& k = t();
  uint8_t quote = k.current;
  k.token_class = quote == '"' ? kTokenString : kTokenCharacter;
  take();
  while (g.filter.string_state != kOutsideLiteral) {
    if (k.current == '\\' && k.escapes) {
      escape_sequence();
    } else {
      take();
    }
  }
  if (k.current == quote) {
    take();
  } else {
    append(quote);  // ended by its line end
  }
}

void number() {
  Token& k = t();
  k.token_class = kTokenNumber;
  bool sign_taken = false;
  for (;;) {
    uint8_t c = k.current;
    if (kNumberCharacters(c)) {
      take_run(kNumberCharacters);
    } else if ((c == '+' || c == '-') && !sign_taken && k.length > 0 &&
               (k.text[k.length - 1] == 'e' || k.text[k.length - 1] == 'E')) {
      sign_taken = true;
      take();
    } else {
      break;
    }
  }
  lower_text(0);
}

void identifier() {
  Token& k = t();
  k.token_class = kTokenIdentifier;
  take_run(kNameCharacters);
}

void directive() {
  Token& k = t();
  k.token_class = kTokenDirective;
  take();
  if (k.current == ' ') advance();
  // The name ends where a name cannot go on, so that "#if(1)" and
  // "#include<a.h>" are the directives they are in C.
  if (kNameCharacters(k.current)) take_run(kNameCharacters);
  lower_text(1);
  if (k.current == ' ') advance();
}

void op(uint8_t first) {
  Token& k = t();
  k.token_class = kTokenOperator;
  take();
  uint8_t c = k.current;
  switch (first) {
    case '!': case '%': case '^': case '*': case '/': case '=':
      if (c == '=') take();
      break;
    case '&': case '+': case '|':
      if (c == '=' || c == first) take();
      break;
    case '<': case '>':
      if (c == '=') {
        take();
      } else if (c == first) {
        take();
        if (k.current == '=') take();
      }
      break;
    case '-':
      if (c == '>' || c == '-') take();
      break;
    default:
      break;
  }
}

void dot() {
  Token& k = t();
  take();
  if (is_digit(k.current)) {
    number();
    return;
  }
  if (k.current == '.') {
    advance();
    if (k.current == '.') {
      append('.');
      append('.');
      advance();
      k.token_class = kTokenPunctuator;
      return;
    }
    // ".." and something else: the first "." is a token of its own and
    // the second starts the next one.
    k.held = k.current;
    k.current = '.';
  }
  k.token_class = kTokenOperator;
}

}  // namespace

void start_tokenizer() {
  g.token.held = 0;
  g.token.previous = '\n';
  g.token.current = filtered_char();
}

void next_token() {
  Token& k = t();
  k.token_class = kTokenOther;
  k.length = 0;
  uint8_t c = k.current;
  if (c == '.') {
    dot();
  } else if (c == 'L') {
    take();
    if (k.current == '"' || k.current == '\'') {
      literal();
    } else {
      identifier();
    }
  } else if (is_digit(c)) {
    number();
  } else if (is_letter(c) || c == '_') {
    identifier();
  } else if (c == ' ') {
    k.token_class = kTokenSpace;
    take();
  } else if (c == '#' && k.previous == '\n') {
    directive();
  } else if (c == '#') {
    // With -A a "#" is an ordinary character.
    if (g.options.hash_operators) {
      k.token_class = kTokenHashOperator;
      take();
      if (k.current == '#') take();
    } else {
      take();
    }
  } else if (c == '!' || c == '%' || c == '^' || c == '*' || c == '/' || c == '=' || c == '~' ||
             c == '?' || c == '&' || c == '+' || c == '|' || c == '<' || c == '>' || c == '-') {
    op(c);
  } else if (c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' ||
             c == ';' || c == ':') {
    k.token_class = kTokenPunctuator;
    take();
  } else if (c == '"' || c == '\'') {
    literal();
  } else if (c == '\n') {
    k.token_class = kTokenEndOfLine;
    take();
  } else if (c == kEndOfInput) {
    k.token_class = kTokenEndOfInput;
    take();
  } else {
    take();
  }
}

void next_non_space_token() {
  next_token();
  if (g.token.token_class == kTokenSpace) next_token();
}

}  // namespace qx::cvthdr
