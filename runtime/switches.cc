/*
 * Holds the process-wide switch block and changes it from switch texts. At start-up the defaults
 * go in first and the COBSW variable is applied over them. The parser folds letters according to
 * the case_sensitivity tunable, and passes the numeric d and l on to the tunables of the same
 * purpose.
 */
#include "runtime/switches.h"

#include <cctype>
#include <cstring>

#include "runtime/environment.h"
#include "runtime/registration.h"
#include "runtime/tunable_settings.h"

namespace qx::rt {

namespace {

SwitchBlock g_switches = {};
uint32_t g_case_sensitivity = 1;

QX_TUNABLE(g_case_sensitivity, "case_sensitivity", 0x81, 0, 0, 1, 1);

// Every lower-case switch starts on; the letters E (bit 0) off and
// F, K, M, N, O (bit 0) on.
void set_defaults() {
  for (uint8_t& b : g_switches.lower) b = 1;
  g_switches.upper['E' - 'A'] &= static_cast<uint8_t>(~1u);
  for (char c : {'F', 'K', 'M', 'N', 'O'}) g_switches.upper[c - 'A'] |= 1;
}

void switches_initialiser() {
  set_defaults();
  if (const char* cobsw = lookup_variable("COBSW")) apply_switch_text(cobsw);
}

QX_INITIALISER(switches_initialiser, 230);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

SwitchBlock& switches() { return g_switches; }

bool switch_bit(char letter, int bit) {
  if (letter < 'A' || letter > 'Z' || bit < 0 || bit > 7) return false;
  return (g_switches.upper[letter - 'A'] >> bit) & 1;
}

bool switch_on(char letter) {
  if (letter < 'a' || letter > 'z') return false;
  return g_switches.lower[letter - 'a'] != 0;
}

// The area must have room for 33 bytes; null is ignored.
void copy_switches_to_area(uint8_t* area) {
  if (!area) return;
  std::memcpy(area, g_switches.numbered, sizeof g_switches.numbered);
  area[sizeof g_switches.numbered] = switch_bit('D', 0) ? 1 : 0;
}

bool case_sensitivity() { return g_case_sensitivity != 0; }

void apply_switch_text(const char* text) {
  // A sign holds until the next one, and a text without one switches on: "+K4-F" sets bit 4 of K
  // and clears bit 0 of F.
  bool sense = true;
  const char* p = text;
  while (p && *p) {
    char c = *p;
    // With folding on, which is the default, the lower-case branches below are never reached.
    if (case_sensitivity() && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '+' || c == '-') {
      sense = c == '+';
      ++p;
    } else if (is_digit(c)) {
      uint32_t n = 0;
      bool big = false;
      while (is_digit(*p)) {
        // Marks the number as too big before n can wrap around and look like a valid switch.
        if (n > 1000) big = true;
        n = n * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
      }
      if (!big && n < 32) g_switches.numbered[n] = sense;
    } else if (c >= 'A' && c <= 'Z') {
      ++p;
      int bit = 0;
      if (is_digit(*p)) {
        // Only the first digit picks the bit: "K47" means bit 4, and 8 or 9 falls back to bit 0.
        bit = *p >= '8' ? 0 : *p - '0';
        while (is_digit(*p)) ++p;
      }
      uint8_t mask = static_cast<uint8_t>(1u << bit);
      uint8_t& sw = g_switches.upper[c - 'A'];
      sw = sense ? static_cast<uint8_t>(sw | mask) : static_cast<uint8_t>(sw & ~mask);
    } else if (c == 'd' || c == 'l' || c == 's') {
      ++p;
      // Clamped to what the setting behind the switch allows.
      const uint32_t limit = c == 's' ? kSortAreaMax : kSwitchLimitMax;
      // The sign plays no part here, and a letter without digits stores 0. For s, "4000000"
      // becomes 3145728.
      uint32_t n = 0;
      for (; is_digit(*p); ++p)
        n = n > (limit - static_cast<uint32_t>(*p - '0')) / 10 ? limit
                                                               : n * 10 + static_cast<uint32_t>(*p - '0');
      (c == 'd' ? g_switches.d : c == 'l' ? g_switches.l : g_switches.s) = n;
      if (c == 'd') set_dynamic_dictionary_limit(n);
      if (c == 'l') set_dynamic_memory_limit(n);
    } else if (c >= 'a' && c <= 'z') {
      g_switches.lower[c - 'a'] = sense;
      ++p;
    } else {
      ++p;
    }
  }
}

}  // namespace qx::rt
