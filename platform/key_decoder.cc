/*
 * Turns the bytes a terminal sends into Win32-style key events, and Win32 colour attributes into
 * terminal escape text. decode_key works on the front of the buffer and picks a route by the first
 * bytes: CSI, SS3, UTF-8, a plain byte, or ESC as an alt prefix, for which it calls itself.
 * kNeedMore leaves the outputs unset, so the same bytes must be offered again with more behind
 * them. kKey and kSkipped set *used to at least 1, so the caller can always move on. No state is
 * kept between calls.
 */
#include "platform/key_decoder.h"

namespace platform {

namespace {

constexpr uint8_t kEsc = 0x1B;
// Bounds the wait for a CSI final byte; without it an endless run of parameters would give
// kNeedMore for ever.
constexpr size_t kLongestSequence = 32;

KeyEvent make_key(uint16_t vk, uint8_t ch, uint32_t state) {
  KeyEvent k;
  k.virtual_key = vk;
  k.character = ch;
  k.control_state = state;
  return k;
}

// The key of a US keyboard that types a printable ASCII character.
KeyEvent printable_key(uint8_t c) {
  // The index is the digit whose key types the character with shift: '%' is at 5, so it becomes
  // key '5' with shift.
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  struct Punct {
    char plain, shifted;
    uint16_t vk;
  };
  static const Punct kPunct[] = {
      {';', ':', kVkOem1},      {'=', '+', kVkOemPlus}, {',', '<', kVkOemComma},
      {'-', '_', kVkOemMinus},  {'.', '>', kVkOemPeriod}, {'/', '?', kVkOem2},
      {'`', '~', kVkOem3},      {'[', '{', kVkOem4},    {'\\', '|', kVkOem5},
      {']', '}', kVkOem6},      {'\'', '"', kVkOem7},
  };
  // A letter's virtual key is its upper-case code, so 'a' and 'A' share a key and differ in the
  // shift state.
  if (c >= 'a' && c <= 'z') return make_key(static_cast<uint16_t>(c - 'a' + 'A'), c, 0);
  if (c >= 'A' && c <= 'Z') return make_key(c, c, kShiftPressed);
  if (c >= '0' && c <= '9') return make_key(c, c, 0);
  if (c == ' ') return make_key(kVkSpace, c, 0);
  for (int i = 0; i < 10; ++i)
    if (kShiftedDigits[i] == c) return make_key(static_cast<uint16_t>('0' + i), c, kShiftPressed);
  for (const Punct& p : kPunct) {
    if (p.plain == c) return make_key(p.vk, c, 0);
    if (p.shifted == c) return make_key(p.vk, c, kShiftPressed);
  }
  return make_key(0, c, 0);
}

// A key from a single byte other than ESC.
KeyEvent byte_key(uint8_t c) {
  switch (c) {
    case 0x00: return make_key(kVkSpace, 0, kLeftCtrlPressed);
    case 0x08: return make_key(kVkBack, 0x7F, kLeftCtrlPressed);
    case 0x09: return make_key(kVkTab, 0x09, 0);
    case 0x0A: return make_key(kVkReturn, 0x0A, kLeftCtrlPressed);
    case 0x0D: return make_key(kVkReturn, 0x0D, 0);
    case 0x1C: return make_key(kVkOem5, c, kLeftCtrlPressed);
    case 0x1D: return make_key(kVkOem6, c, kLeftCtrlPressed);
    case 0x1E: return make_key('6', c, kLeftCtrlPressed | kShiftPressed);
    case 0x1F: return make_key(kVkOemMinus, c, kLeftCtrlPressed | kShiftPressed);
    // Terminals commonly send 0x7F for plain Backspace while Win32 reports 0x08; the 0x08 case
    // above is the mirror image, with control.
    case 0x7F: return make_key(kVkBack, 0x08, 0);
    default: break;
  }
  // For example 0x03 gives 'A' + 2, the C key with control, and keeps 0x03 as the character.
  if (c < 0x20) return make_key(static_cast<uint16_t>('A' + c - 1), c, kLeftCtrlPressed);
  if (c < 0x7F) return printable_key(c);
  return make_key(0, c, 0);
}

// The xterm modifier parameter: 1 + (1 shift, 2 alt, 4 control, 8 meta).
uint32_t modifier_state(int param) {
  // A missing parameter arrives as 0 or 1 and means no modifiers. 6 gives bits 5, which is shift
  // and control.
  if (param < 2) return 0;
  int bits = param - 1;
  uint32_t state = 0;
  if (bits & 1) state |= kShiftPressed;
  if (bits & 2) state |= kLeftAltPressed;
  if (bits & 4) state |= kLeftCtrlPressed;
  if (bits & 8) state |= kLeftAltPressed;
  return state;
}

KeyEvent nav_key(uint16_t vk) { return make_key(vk, 0, kEnhancedKey); }

// The key of a CSI or SS3 final letter; false when it names none.
bool letter_key(uint8_t final, KeyEvent* key) {
  switch (final) {
    case 'A': *key = nav_key(kVkUp); return true;
    case 'B': *key = nav_key(kVkDown); return true;
    case 'C': *key = nav_key(kVkRight); return true;
    case 'D': *key = nav_key(kVkLeft); return true;
    case 'H': *key = nav_key(kVkHome); return true;
    case 'F': *key = nav_key(kVkEnd); return true;
    case 'E': *key = make_key(kVkClear, 0, 0); return true;
    // The four letters are consecutive, so 'R' is two past 'P' and gives F3.
    case 'P': case 'Q': case 'R': case 'S':
      *key = make_key(static_cast<uint16_t>(kVkF1 + (final - 'P')), 0, 0);
      return true;
    case 'M': *key = make_key(kVkReturn, 0x0D, kEnhancedKey); return true;  // keypad Enter
    default: return false;
  }
}

// The key of "CSI n ~".
bool tilde_key(int n, KeyEvent* key) {
  switch (n) {
    case 1: case 7: *key = nav_key(kVkHome); return true;
    case 2: *key = nav_key(kVkInsert); return true;
    case 3: *key = nav_key(kVkDelete); return true;
    case 4: case 8: *key = nav_key(kVkEnd); return true;
    case 5: *key = nav_key(kVkPrior); return true;
    case 6: *key = nav_key(kVkNext); return true;
    default: break;
  }
  // Function keys, with the gaps of the VT220 numbering.
  static const int kFunction[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                  23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  // The position, not the number, selects the key: 15 is at index 4 and gives F5, while 17 is at
  // index 5 and gives F6.
  for (int i = 0; i < 20; ++i) {
    if (kFunction[i] == n) {
      *key = make_key(static_cast<uint16_t>(kVkF1 + i), 0, 0);
      return true;
    }
  }
  return false;
}

// Adds modifiers to a key, adjusting the character as the Win32 console
// does for control with a letter.
KeyEvent with_modifiers(KeyEvent key, uint32_t state) {
  key.control_state |= state;
  // Control with C gives character 3, whatever character the key carried before.
  if ((state & kCtrlPressed) && key.virtual_key >= 'A' && key.virtual_key <= 'Z')
    key.character = static_cast<uint8_t>(key.virtual_key - 'A' + 1);
  if ((state & kCtrlPressed) && key.virtual_key == kVkReturn) key.character = 0x0A;
  return key;
}

DecodeStatus decode_csi(const uint8_t* data, size_t size, bool at_end, KeyEvent* key,
                        size_t* used) {
  // data[0..1] is ESC [.
  if (size >= 3 && data[2] == '[') {  // Linux console F1-F5: ESC [ [ A-E
    // The third byte '[' would otherwise pass as a final byte, and the letter after it would come
    // out as typed text.
    if (size < 4) {
      if (!at_end) return DecodeStatus::kNeedMore;
      *used = 3;
      return DecodeStatus::kSkipped;
    }
    *used = 4;
    if (data[3] >= 'A' && data[3] <= 'E') {
      *key = make_key(static_cast<uint16_t>(kVkF1 + (data[3] - 'A')), 0, 0);
      return DecodeStatus::kKey;
    }
    return DecodeStatus::kSkipped;
  }
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool private_form = false;
  size_t i = 2;
  for (; i < size; ++i) {
    uint8_t c = data[i];
    if (c >= '0' && c <= '9') {
      // The test before multiplying keeps a value at 99999 or less, so long digit runs cannot
      // overflow. Parameters after the fourth are read past but not stored.
      if (count < 4 && params[count] < 10000) params[count] = params[count] * 10 + (c - '0');
    } else if (c == ';') {
      ++count;
    } else if (c >= 0x3C && c <= 0x3F) {
      private_form = true;  // mouse reports and other private forms
    } else if (c >= 0x20 && c <= 0x2F) {
      // intermediate bytes: no key of ours uses them
      private_form = true;
    } else {
      break;
    }
    // Gives up once 32 bytes are read without a final byte; what follows is decoded as fresh
    // input.
    if (i + 1 >= kLongestSequence) {
      *used = i + 1;
      return DecodeStatus::kSkipped;
    }
  }
  if (i >= size) {
    if (!at_end) return DecodeStatus::kNeedMore;
    *used = size;
    return DecodeStatus::kSkipped;
  }
  uint8_t final = data[i];
  // The offending byte is not consumed: in ESC [ 1 ESC, *used is 3, so the second ESC can begin a
  // sequence of its own.
  if (final < 0x40 || final > 0x7E) {  // broken off by a control byte
    *used = i;
    return DecodeStatus::kSkipped;
  }
  *used = i + 1;
  if (private_form) return DecodeStatus::kSkipped;
  int first = params[0];
  // The modifier is the second parameter: CSI 1 ; 5 A has 5, so it is Up with control.
  uint32_t mods = modifier_state(count >= 1 ? params[1] : 1);
  KeyEvent k;
  if (final == '~') {
    // Must come before tilde_key, which knows no key 27; here the real key code is in the third
    // parameter.
    if (first == 27 && count >= 2) {  // xterm modifyOtherKeys: CSI 27 ; mod ; code ~
      if (params[2] <= 0 || params[2] >= 0x80) return DecodeStatus::kSkipped;
      *key = with_modifiers(byte_key(static_cast<uint8_t>(params[2])), mods);
      return DecodeStatus::kKey;
    }
    if (!tilde_key(first, &k)) return DecodeStatus::kSkipped;
  } else if (final == 'u') {  // CSI code ; mod u
    // The code is treated as if that byte had been typed, then modified: CSI 97 ; 5 u starts as
    // 'a' and ends as the A key with control and character 1.
    if (first <= 0 || first >= 0x80) return DecodeStatus::kSkipped;
    *key = with_modifiers(byte_key(static_cast<uint8_t>(first)), mods);
    return DecodeStatus::kKey;
  } else if (final == '^' || final == '@') {  // rxvt: CSI n ^ control, CSI n @ control shift
    if (!tilde_key(first, &k)) return DecodeStatus::kSkipped;
    mods |= kLeftCtrlPressed | (final == '@' ? kShiftPressed : 0);
  } else if (final >= 'a' && final <= 'd') {  // rxvt: CSI a-d shift with an arrow
    // The result can be ignored because A to D are all known to letter_key, so `k` is set.
    letter_key(static_cast<uint8_t>(final - 'a' + 'A'), &k);
    mods |= kShiftPressed;
  } else if (final == 'Z') {
    k = make_key(kVkTab, 0x09, kShiftPressed);
  } else if (final == 'M') {
    // Has to be caught before letter_key, which maps 'M' to keypad Enter for the SS3 form.
    return DecodeStatus::kSkipped;  // CSI M is a mouse report, not keypad Enter
  } else if (!letter_key(final, &k)) {
    return DecodeStatus::kSkipped;
  }
  *key = with_modifiers(k, mods);
  return DecodeStatus::kKey;
}

DecodeStatus decode_ss3(const uint8_t* data, size_t size, bool at_end, KeyEvent* key,
                        size_t* used) {
  // data[0..1] is ESC O; an old xterm form puts the modifier digit first.
  size_t i = 2;
  int mod = 1;
  // Takes at most two digits and the last one counts: ESC O 5 A is Up with control. With no digit,
  // mod stays 1, meaning no modifiers.
  while (i < size && data[i] >= '0' && data[i] <= '9' && i < 4) {
    mod = data[i] - '0';
    ++i;
  }
  if (i >= size) {
    if (!at_end) return DecodeStatus::kNeedMore;
    *used = size;
    return DecodeStatus::kSkipped;
  }
  *used = i + 1;
  KeyEvent k;
  uint32_t mods = modifier_state(mod);
  if (data[i] >= 'a' && data[i] <= 'd') {  // rxvt: SS3 a-d control with an arrow
    letter_key(static_cast<uint8_t>(data[i] - 'a' + 'A'), &k);
    mods |= kLeftCtrlPressed;
  } else if (!letter_key(data[i], &k)) {
    return DecodeStatus::kSkipped;
  }
  *key = with_modifiers(k, mods);
  return DecodeStatus::kKey;
}

// One UTF-8 encoded character starting with the lead byte data[0].
DecodeStatus decode_utf8(const uint8_t* data, size_t size, bool at_end, KeyEvent* key,
                         size_t* used) {
  uint8_t lead = data[0];
  // Lead bytes that can only start overlong or out-of-range forms (0xC0, 0xC1, 0xF5 and up) and
  // stray continuation bytes get length 1 and pass through as single bytes.
  size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                                                 : 1;
  uint32_t cp = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
  for (size_t i = 1; i < length; ++i) {
    if (i >= size) {
      if (!at_end) return DecodeStatus::kNeedMore;
      *used = size;
      return DecodeStatus::kSkipped;
    }
    // Only the lead byte is then consumed, so the byte that broke the sequence is decoded by the
    // next call and no key is lost.
    if ((data[i] & 0xC0) != 0x80) length = 1;  // not UTF-8 after all: the byte alone
    else cp = (cp << 6) | (data[i] & 0x3Fu);
    if (length == 1) break;
  }
  *used = length;
  // The event holds one byte, so only code points up to 0xFF fit: C3 A9 gives 0xE9, while E2 82 AC
  // (0x20AC) gives '?' and still uses three bytes.
  uint8_t ch = length == 1 ? lead : cp <= 0xFF ? static_cast<uint8_t>(cp) : static_cast<uint8_t>('?');
  *key = make_key(0, ch, 0);
  return DecodeStatus::kKey;
}

}  // namespace

DecodeStatus decode_key(const uint8_t* data, size_t size, bool at_end, KeyEvent* key,
                        size_t* used, bool utf8) {
  if (size == 0) return DecodeStatus::kNeedMore;
  if (utf8 && data[0] >= 0x80) return decode_utf8(data, size, at_end, key, used);
  if (data[0] != kEsc) {
    *key = byte_key(data[0]);
    *used = 1;
    return DecodeStatus::kKey;
  }
  // A lone ESC may be the Escape key or the start of a sequence; only at_end settles it as Escape.
  if (size == 1) {
    if (!at_end) return DecodeStatus::kNeedMore;
    *key = make_key(kVkEscape, kEsc, 0);
    *used = 1;
    return DecodeStatus::kKey;
  }
  // With at_end set, ESC [ or ESC O alone falls through to the alt rule below and becomes alt with
  // '[' or alt with shift and O.
  if ((data[1] == '[' || data[1] == 'O') && size == 2 && !at_end) return DecodeStatus::kNeedMore;
  if (data[1] == '[' && size > 2) return decode_csi(data, size, at_end, key, used);
  if (data[1] == 'O' && size > 2) return decode_ss3(data, size, at_end, key, used);
  // ESC before a key: that key with alt. ESC ESC alone is alt with Escape.
  KeyEvent inner;
  size_t inner_used = 0;
  // Each level takes one ESC, so ESC ESC [ A decodes the inner Up, adds alt, and reports four
  // bytes used.
  DecodeStatus s = decode_key(data + 1, size - 1, at_end, &inner, &inner_used, utf8);
  if (s == DecodeStatus::kNeedMore) return s;
  *used = inner_used + 1;
  if (s == DecodeStatus::kSkipped) return s;
  *key = inner;
  key->control_state |= kLeftAltPressed;
  return DecodeStatus::kKey;
}

// Win32 and ANSI order the colour bits differently: ANSI has red as 1 and blue as 4, so the bits
// are moved one by one.
int ansi_colour(uint16_t nibble) {
  int c = 0;
  if (nibble & kAttrForegroundRed) c |= 1;
  if (nibble & kAttrForegroundGreen) c |= 2;
  if (nibble & kAttrForegroundBlue) c |= 4;
  return c;
}

std::string sgr_for_attribute(uint16_t attr) {
  // The leading 0 resets earlier attributes, so underline or reverse from the previous text does
  // not carry over.
  std::string s = "\x1b[0";
  if (attr & kAttrUnderscore) s += ";4";
  if (attr & kAttrReverse) s += ";7";
  int fg = ansi_colour(attr & 0x07);
  // Shifting by 4 puts the background bits where the foreground masks test them. Attribute 0x1E,
  // bright yellow on blue, gives fg 3 and bg 4, and so ESC[0;93;44m.
  int bg = ansi_colour((attr >> 4) & 0x07);
  s += ';';
  s += std::to_string((attr & kAttrForegroundIntensity) ? 90 + fg : 30 + fg);
  s += ';';
  s += std::to_string((attr & kAttrBackgroundIntensity) ? 100 + bg : 40 + bg);
  s += 'm';
  return s;
}

}  // namespace platform
