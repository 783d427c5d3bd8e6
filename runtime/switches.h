// Run-time switches: numbered 0-31, letters A-Z (eight flag bits each),
// letters a-z (on/off) and the numeric d, l and s.
#pragma once

#include <cstdint>

namespace qx::rt {

// The run-time settings block that a parent run-time hands to its child:
// 100 bytes holding every switch.
struct SwitchBlock {
  uint8_t numbered[32];
  uint8_t upper[26];
  uint8_t lower[26];
  uint32_t d;
  uint32_t l;
  uint32_t s;
  uint32_t reserved;
};
static_assert(sizeof(SwitchBlock) == 100, "the switch block is 100 bytes");

SwitchBlock& switches();

// Bit `bit` (0-7) of upper-case switch `letter` ('A'-'Z').
bool switch_bit(char letter, int bit);
// Lower-case switch `letter` ('a'-'z').
bool switch_on(char letter);

// Copies the numbered switches and switch D bit 0 into a program's own
// switch area (32 bytes, then the D bit); what a program sees when it is
// entered and after CALL X"91" changes them.
void copy_switches_to_area(uint8_t* area);

// Upper bounds of the numeric switches: d and l set tunables of that
// range, s a sort work area of at most 3 MB.
constexpr uint32_t kSwitchLimitMax = 2147483647u;
constexpr uint32_t kSortAreaMax = 3u * 1024u * 1024u;

// Applies a switch text ("+K4-F", "(+K4)" without the parentheses).
void apply_switch_text(const char* text);

// The "case_sensitivity" tunable: when true, names are folded.
bool case_sensitivity();

}  // namespace qx::rt
