/*
 * Converts between 32-bit attribute words and 16-bit console attributes. A word has three bits for
 * each colour component and a console attribute has one, so any nonzero group becomes a set bit,
 * and a set bit comes back as a full group of 7. The round trip from a word therefore loses
 * shades.
 */
#include "console/attribute_word.h"

#include "platform/console.h"

namespace qx::con {

namespace {

bool group_set(uint32_t word, int shift) { return ((word >> shift) & 7u) != 0; }

// The three console colour bits (blue 1, green 2, red 4) of the groups at
// `red`, `green` and `blue` in `word`.
uint16_t colour_bits(uint32_t word, int red, int green, int blue) {
  return static_cast<uint16_t>((group_set(word, red) ? 4 : 0) | (group_set(word, green) ? 2 : 0) |
                               (group_set(word, blue) ? 1 : 0));
}

uint32_t groups_for(uint16_t bits, int red, int green, int blue) {
  uint32_t w = 0;
  if (bits & 4) w |= 7u << red;
  if (bits & 2) w |= 7u << green;
  if (bits & 1) w |= 7u << blue;
  return w;
}

}  // namespace

uint16_t word_to_console_attribute(uint32_t word, uint16_t default_attr, bool dbcs) {
  // This must come first: with no "given" bits, the code below would turn 0 into white on black.
  if (word == 0) return default_attr;
  uint16_t fg =
      (word & kWordForegroundGiven)
          ? colour_bits(word, kWordForegroundRed, kWordForegroundGreen, kWordForegroundBlue)
          : 7;
  uint16_t bg =
      (word & kWordBackgroundGiven)
          ? colour_bits(word, kWordBackgroundRed, kWordBackgroundGreen, kWordBackgroundBlue)
          : 0;
  // The swap follows the defaults, so a word with only the reverse bit gives 0x70. The brightness
  // bits are not swapped and stay with their positions.
  if (word & kWordReverse) {
    uint16_t t = fg;
    fg = bg;
    bg = t;
  }
  // Foreground red (4) on background blue (1) gives 0x14.
  uint16_t attr = static_cast<uint16_t>(fg | (bg << 4));
  if (word & kWordBright) attr |= platform::kAttrForegroundIntensity;
  if (word & kWordBrightBackground) attr |= platform::kAttrBackgroundIntensity;
  if (dbcs) {
    if (word & kWordUnderline) attr |= platform::kAttrUnderscore;
    if (word & kWordGridHorizontal) attr |= platform::kAttrGridHorizontal;
    if (word & kWordGridLeft) attr |= platform::kAttrGridLeft;
  }
  return attr;
}

uint32_t console_attribute_to_word(uint16_t attr, bool dbcs) {
  uint32_t w = kWordForegroundGiven | kWordBackgroundGiven;
  w |= groups_for(attr & 7, kWordForegroundRed, kWordForegroundGreen, kWordForegroundBlue);
  w |= groups_for((attr >> 4) & 7, kWordBackgroundRed, kWordBackgroundGreen, kWordBackgroundBlue);
  if (attr & platform::kAttrForegroundIntensity) w |= kWordBright;
  if (attr & platform::kAttrBackgroundIntensity) w |= kWordBrightBackground;
  if (dbcs) {
    if (attr & platform::kAttrGridLeft) w |= kWordGridLeft;
    if (attr & platform::kAttrGridHorizontal) w |= kWordGridHorizontal;
    if (attr & platform::kAttrUnderscore) w |= kWordUnderline;
  }
  return w;
}

}  // namespace qx::con
