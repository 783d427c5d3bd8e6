#include <cstring>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/number_conversion.h"

namespace qx::cvthdr {

namespace {

void strip(std::string* s, char c) {
  if (!s->empty() && s->back() == c) s->pop_back();
}

void set_value(Context& cx, uint32_t value) {
  cx.token.token_class = kTokenValue;
  std::memcpy(cx.token.text, &value, 4);
  cx.token.length = 4;
}

}  // namespace

NumberValue convert_number(const std::string& original) {
  NumberValue r{0, kFormDecimal, false, false, original};
  std::string& s = r.text;
  strip(&s, 'u');
  strip(&s, 'l');
  strip(&s, 'u');
  uint32_t base = 10;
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
    uint32_t digit = (c >= '0' && c <= '9') ? static_cast<uint32_t>(c - '0')
                                            : static_cast<uint32_t>(static_cast<uint8_t>(c) - 87);
    r.value = r.value * base + digit;
  }
  r.too_long = s.size() > 10;
  return r;
}

uint32_t character_value(const uint8_t* text, int length) {
  int start = 0;
  if (length > 0 && text[0] == 'L') start = 1;
  // Between the quotes.
  int first = start + 1;
  int count = length - first - 1;
  if (count <= 0) return 0;
  if (count > 4) count = 4;
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | text[first + i];
  return value;
}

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
    set_value(cx, n.value);
  } else if (t.token_class == kTokenCharacter) {
    t.form = t.length > 0 && t.text[0] == 'L' ? kFormWideCharacter : kFormCharacter;
    set_value(cx, character_value(t.text, t.length));
  } else if (t.token_class != kTokenValue) {
    t.form = kFormNone;
    set_value(cx, 0);
  }
}

uint32_t token_value(Context& cx) {
  uint32_t value;
  std::memcpy(&value, cx.token.text, 4);
  return value;
}

}  // namespace qx::cvthdr
