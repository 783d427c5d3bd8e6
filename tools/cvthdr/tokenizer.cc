#include "library/case_conversion.h"
#include "tools/cvthdr/char_filter.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/tokenizer.h"

namespace qx::cvthdr {

namespace {

Token& t(Context& cx) { return cx.token; }

// advance, append and take run for nearly every character: inline.
inline void advance(Context& cx) {
  Token& k = t(cx);
  k.previous = k.current;
  if (k.held) {
    k.current = k.held;
    k.held = 0;
  } else {
    k.current = filtered_char(cx);
  }
}

inline void append(Context& cx, uint8_t c) {
  Token& k = t(cx);
  if (k.length < kTokenLength) k.text[k.length++] = c;
}

// Appends the current character and moves on.
inline void take(Context& cx) {
  append(cx, t(cx).current);
  advance(cx);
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
void take_run(Context& cx, const CharacterSet& run) {
  Token& k = t(cx);
  while (run(k.current)) {
    if (k.held == 0 && raw_byte_ready(cx)) {
      Reader& rd = cx.reader;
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
        cx.filter.previous = c;
      }
    }
    take(cx);
  }
}

void lower_text(Context& cx, int from) {
  Token& k = t(cx);
  if (k.length > from) cx.return_code = CBL_TOLOWER(k.text + from, k.length - from);
}

// After a backslash inside a literal: the character it stands for.
void escape_sequence(Context& cx) {
  advance(cx);
  uint8_t c = t(cx).current;
  switch (c) {
    case '"':
    case '\'':
    case '?':
    case '\\':
      take(cx);
      return;
    case 'a':
      append(cx, 7);
      advance(cx);
      return;
    case 'b':
      append(cx, 8);
      advance(cx);
      return;
    case 'f':
      append(cx, 12);
      advance(cx);
      return;
    case 'n':
      append(cx, 10);
      advance(cx);
      return;
    case 'r':
      append(cx, 13);
      advance(cx);
      return;
    case 't':
      append(cx, 9);
      advance(cx);
      return;
    case 'v':
      append(cx, 11);
      advance(cx);
      return;
    default: break;
  }
  if (c == 'x') {
    advance(cx);
    if (!is_hex(t(cx).current)) {
      append(cx, 0);
      return;
    }
    // One byte per two digits, while digits follow.
    while (is_hex(t(cx).current)) {
      int value = hex_value(t(cx).current);
      advance(cx);
      if (is_hex(t(cx).current)) {
        value = value * 16 + hex_value(t(cx).current);
        advance(cx);
      }
      append(cx, static_cast<uint8_t>(value));
    }
    return;
  }
  if (is_digit(c)) {
    int value = 0;
    for (int i = 0; i < 3 && is_digit(t(cx).current); ++i) {
      value = value * 8 + (t(cx).current - '0');
      advance(cx);
    }
    append(cx, static_cast<uint8_t>(value));
    return;
  }
  // Anything else: a zero byte, and the character is read normally.
  append(cx, 0);
}

void literal(Context& cx) {
  Token& k = t(cx);
  uint8_t quote = k.current;
  k.token_class = quote == '"' ? kTokenString : kTokenCharacter;
  take(cx);
  while (cx.filter.string_state != kOutsideLiteral) {
    if (k.current == '\\' && k.escapes) {
      escape_sequence(cx);
    } else {
      take(cx);
    }
  }
  if (k.current == quote) {
    take(cx);
  } else {
    append(cx, quote);  // ended by its line end
  }
}

void number(Context& cx) {
  Token& k = t(cx);
  k.token_class = kTokenNumber;
  bool sign_taken = false;
  for (;;) {
    uint8_t c = k.current;
    if (kNumberCharacters(c)) {
      take_run(cx, kNumberCharacters);
    } else if ((c == '+' || c == '-') && !sign_taken && k.length > 0 &&
               (k.text[k.length - 1] == 'e' || k.text[k.length - 1] == 'E')) {
      sign_taken = true;
      take(cx);
    } else {
      break;
    }
  }
  lower_text(cx, 0);
}

void identifier(Context& cx) {
  Token& k = t(cx);
  k.token_class = kTokenIdentifier;
  take_run(cx, kNameCharacters);
}

void directive(Context& cx) {
  Token& k = t(cx);
  k.token_class = kTokenDirective;
  take(cx);
  if (k.current == ' ') advance(cx);
  // The name ends where a name cannot go on, so that "#if(1)" and
  // "#include<a.h>" are the directives they are in C.
  if (kNameCharacters(k.current)) take_run(cx, kNameCharacters);
  lower_text(cx, 1);
  if (k.current == ' ') advance(cx);
}

void op(Context& cx, uint8_t first) {
  Token& k = t(cx);
  k.token_class = kTokenOperator;
  take(cx);
  uint8_t c = k.current;
  switch (first) {
    case '!': case '%': case '^': case '*': case '/': case '=':
      if (c == '=') take(cx);
      break;
    case '&': case '+': case '|':
      if (c == '=' || c == first) take(cx);
      break;
    case '<': case '>':
      if (c == '=') {
        take(cx);
      } else if (c == first) {
        take(cx);
        if (k.current == '=') take(cx);
      }
      break;
    case '-':
      if (c == '>' || c == '-') take(cx);
      break;
    default:
      break;
  }
}

void dot(Context& cx) {
  Token& k = t(cx);
  take(cx);
  if (is_digit(k.current)) {
    number(cx);
    return;
  }
  if (k.current == '.') {
    advance(cx);
    if (k.current == '.') {
      append(cx, '.');
      append(cx, '.');
      advance(cx);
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

void start_tokenizer(Context& cx) {
  cx.token.held = 0;
  cx.token.previous = '\n';
  cx.token.current = filtered_char(cx);
}

void next_token(Context& cx) {
  Token& k = t(cx);
  k.token_class = kTokenOther;
  k.length = 0;
  uint8_t c = k.current;
  if (c == '.') {
    dot(cx);
  } else if (c == 'L') {
    take(cx);
    if (k.current == '"' || k.current == '\'') {
      literal(cx);
    } else {
      identifier(cx);
    }
  } else if (is_digit(c)) {
    number(cx);
  } else if (is_letter(c) || c == '_') {
    identifier(cx);
  } else if (c == ' ') {
    k.token_class = kTokenSpace;
    take(cx);
  } else if (c == '#' && k.previous == '\n') {
    directive(cx);
  } else if (c == '#') {
    // With -A a "#" is an ordinary character.
    if (cx.options.hash_operators) {
      k.token_class = kTokenHashOperator;
      take(cx);
      if (k.current == '#') take(cx);
    } else {
      take(cx);
    }
  } else if (c == '!' || c == '%' || c == '^' || c == '*' || c == '/' || c == '=' || c == '~' ||
             c == '?' || c == '&' || c == '+' || c == '|' || c == '<' || c == '>' || c == '-') {
    op(cx, c);
  } else if (c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' ||
             c == ';' || c == ':') {
    k.token_class = kTokenPunctuator;
    take(cx);
  } else if (c == '"' || c == '\'') {
    literal(cx);
  } else if (c == '\n') {
    k.token_class = kTokenEndOfLine;
    take(cx);
  } else if (c == kEndOfInput) {
    k.token_class = kTokenEndOfInput;
    take(cx);
  } else {
    take(cx);
  }
}

void next_non_space_token(Context& cx) {
  next_token(cx);
  if (cx.token.token_class == kTokenSpace) next_token(cx);
}

}  // namespace qx::cvthdr
