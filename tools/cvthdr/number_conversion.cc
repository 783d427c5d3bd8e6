/*
 * Turns the text of number and character tokens into binary values, either from a plain string or
 * in place on the current token. convert_number and character_value only compute;
 * convert_current_token picks one of them by token class and stores the result through set_value.
 * The token_value functions read that stored layout back, so they are meaningful only after a
 * conversion.
 */
#include <cstdint>
#include <cstring>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/number_conversion.h"

namespace qx::cvthdr {

namespace {

void strip(std::string* s, char c) {
  if (!s->empty() && s->back() == c) s->pop_back();
}

// Overwrites the token's text with the 8 value bytes and puts the width marker at index 8. The
// length is 4 whatever the width, so readers go through token_value64 and token_wide, not the
// length.
void set_value(Context& cx, uint64_t value, bool wide) {
  cx.token.token_class = kTokenValue;
  std::memcpy(cx.token.text, &value, 8);
  cx.token.text[8] = wide ? 1 : 0;
  cx.token.length = 4;
}

// The tail must be shorter than the text, so a bare suffix with nothing before it is not a match.
bool ends_with(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

// Removes the suffixes of an integer constant; true when one makes it a
// 64-bit constant.
bool strip_suffixes(std::string* s) {
  for (const char* sized : {"i64", "i32", "i16", "i8"}) {
    if (ends_with(*s, sized)) {
      s->resize(s->size() - std::strlen(sized));
      strip(s, 'u');
      return sized[1] == '6';
    }
  }
  int longs = 0;
  for (int i = 0; i < 3 && !s->empty() && (s->back() == 'u' || s->back() == 'l'); ++i) {
    if (s->back() == 'l') ++longs;
    s->pop_back();
  }
  return longs >= 2;
}

}  // namespace

NumberValue convert_number(const std::string& original) {
  NumberValue r{0, kFormDecimal, false, false, original};
  std::string& s = r.text;
  bool long_long = strip_suffixes(&s);
  uint64_t base = 10;
  size_t start = 0;
  if (s.size() >= 2 && s[0] == '0' && s[1] == 'x') {
    base = 16;
    start = 2;
    r.form = kFormHexadecimal;
  } else if (!s.empty() && s[0] == '0') {
    base = 8;
    start = 1;
    r.form = kFormOctal;
  }
  if (base != 16) strip(&s, 'f');
  for (size_t i = start; i < s.size(); ++i) {
    char c = s[i];
    // A leading 0 does not make 0.5 an octal integer: the point and the
    // exponent mark a floating constant in both bases that lack them.
    if (base != 16 && (c == '.' || c == 'e')) {
      r.floating = true;
      r.form = kFormFloating;
      break;
    }
    uint64_t digit = (c >= '0' && c <= '9') ? static_cast<uint64_t>(c - '0')
                                            : static_cast<uint64_t>(static_cast<uint8_t>(c) - 87);
    // Tests for overflow before the multiplication can wrap: in base 10, 18446744073709551615
    // passes, while a last digit of 6 finds 1844674407370955161 above the limit
    // 1844674407370955160 and sets too_long.
    if (r.value64 > (UINT64_MAX - digit) / base) r.too_long = true;
    r.value64 = r.value64 * base + digit;
  }
  r.value = static_cast<uint32_t>(r.value64);
  r.wide = !r.floating && (long_long || r.value64 > UINT32_MAX);
  return r;
}

uint32_t character_value(const uint8_t* text, int length) {
  int start = 0;
  if (length > 0 && text[0] == 'L') start = 1;
  // Between the quotes.
  int first = start + 1;
  // The length counts the quotes: 'AB' has length 4, so count is 2 and the result 0x4142; L'A'
  // also has length 4, but its count is 1.
  int count = length - first - 1;
  if (count <= 0) return 0;
  if (count > 4) count = 4;
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | text[first + i];
  return value;
}

// A kTokenValue token is left as it is, so converting it twice keeps the value; a kTokenFloating
// one becomes 0 on a second call.
void convert_current_token(Context& cx) {
  Token& t = cx.token;
  if (t.token_class == kTokenNumber) {
    std::string text(reinterpret_cast<const char*>(t.text), t.length);
    NumberValue n = convert_number(text);
    t.form = n.form;
    if (n.floating) {
      t.token_class = kTokenFloating;
      return;
    }
    if (n.too_long) report_message(cx, 64, &n.text);
    set_value(cx, n.value64, n.wide);
  } else if (t.token_class == kTokenCharacter) {
    t.form = t.length > 0 && t.text[0] == 'L' ? kFormWideCharacter : kFormCharacter;
    set_value(cx, character_value(t.text, t.length), false);
  } else if (t.token_class != kTokenValue) {
    t.form = kFormNone;
    set_value(cx, 0, false);
  }
}

uint32_t token_value(Context& cx) { return static_cast<uint32_t>(token_value64(cx)); }

uint64_t token_value64(Context& cx) {
  uint64_t value;
  std::memcpy(&value, cx.token.text, 8);
  return value;
}

bool token_wide(Context& cx) { return cx.token.text[8] != 0; }

}  // namespace qx::cvthdr
