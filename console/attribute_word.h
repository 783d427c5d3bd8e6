// The 32-bit attribute word of the screen operations and its conversion to
// and from the console's 16-bit character attributes.
//
// Word bits: 26-28, 23-25, 20-22 foreground red, green, blue; 14-16, 11-13,
// 8-10 background red, green, blue; 0 bright foreground; 3 bright
// background; 2 reverse; 1 underline, 4 horizontal grid, 5 left grid (the
// last three on double-byte systems only); 19 the background is given
// (black when clear); 31 the foreground is given (white when clear).
#pragma once

#include <cstdint>

namespace qx::con {

constexpr uint32_t kWordBright = 1u << 0;
constexpr uint32_t kWordUnderline = 1u << 1;
constexpr uint32_t kWordReverse = 1u << 2;
constexpr uint32_t kWordBrightBackground = 1u << 3;
constexpr uint32_t kWordGridHorizontal = 1u << 4;
constexpr uint32_t kWordGridLeft = 1u << 5;
constexpr uint32_t kWordBackgroundGiven = 1u << 19;
constexpr uint32_t kWordForegroundGiven = 1u << 31;

// Shift of the lowest bit of each three-bit colour group.
constexpr int kWordForegroundRed = 26;
constexpr int kWordForegroundGreen = 23;
constexpr int kWordForegroundBlue = 20;
constexpr int kWordBackgroundRed = 14;
constexpr int kWordBackgroundGreen = 11;
constexpr int kWordBackgroundBlue = 8;

// The console attribute of `word`. A word of 0 stands for `default_attr`
// (the console's current default attribute). `dbcs` lets bits 1, 4 and 5
// through as underline and grid lines.
uint16_t word_to_console_attribute(uint32_t word, uint16_t default_attr, bool dbcs);

// The word of a console attribute: bits 31 and 19 set, all three bits of a
// colour group for each colour bit, bits 0 and 3 from the intensities and,
// with `dbcs`, bits 5, 4 and 1 from the grid and underline bits.
uint32_t console_attribute_to_word(uint16_t attr, bool dbcs);

}  // namespace qx::con
