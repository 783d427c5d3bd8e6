/*
 * Looks up tunables by name and assigns them from text. An assignment is split into name, index,
 * bit and value; the name is folded if the table asks for it, the record found, and the value
 * parsed by the record's kind. A value is stored only after its checks pass, so a refused
 * assignment leaves the old one in place. Text values live in a map owned here, with just their
 * address in the tunable's word.
 */
#include "runtime/tunables.h"

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "runtime/environment.h"
#include "runtime/rt_error.h"
#include "runtime/run_unit.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

constexpr size_t kTextLimit = 255;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_spaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

bool only_spaces(const char* p) { return *skip_spaces(p) == '\0'; }

// A decimal number of at least one digit that fits 32 bits.
bool parse_decimal(const char** p, uint32_t* out) {
  const char* q = *p;
  if (!is_digit(*q)) return false;
  uint64_t n = 0;
  for (; is_digit(*q); ++q) {
    n = n * 10 + static_cast<uint64_t>(*q - '0');
    // Checking after each digit keeps the 64-bit sum from overflowing; 4294967296 is refused.
    if (n > 0xFFFFFFFFull) return false;
  }
  *out = static_cast<uint32_t>(n);
  *p = q;
  return true;
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above any base in use, so a character that is no digit, including the final NUL, ends the
  // number.
  return 99;
}

// Decimal, hexadecimal after 0x, octal after a leading 0; nothing but
// spaces may follow.
bool parse_number(const char* p, uint32_t* out) {
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    // The leading 0 is parsed as a digit, so "0" alone is valid. "010" gives 8, while "08" fails
    // on the 8 left over.
    base = 8;
  }
  if (digit_value(*p) >= base) return false;
  uint64_t n = 0;
  for (; digit_value(*p) < base; ++p) {
    n = n * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit_value(*p));
    if (n > 0xFFFFFFFFull) return false;
  }
  if (!only_spaces(p)) return false;
  *out = static_cast<uint32_t>(n);
  return true;
}

// TRUE or FALSE at the start of the text.
bool parse_truth(const char* p, bool* out) {
  // Only the start is compared, and in upper case; whatever follows the word is ignored.
  if (std::strncmp(p, "TRUE", 4) == 0) {
    *out = true;
    return true;
  }
  if (std::strncmp(p, "FALSE", 5) == 0) {
    *out = false;
    return true;
  }
  return false;
}

bool is_power_of(uint32_t n, uint32_t step) {
  if (step < 2) return n == 1;
  // In 64 bits the product can pass a large n without wrapping, so the loop ends. For 1000 and
  // step 2 it stops at 1024 and the answer is false.
  uint64_t p = 1;
  while (p < n) p *= step;
  return p == n;
}

// The stored copies of text tunables, one per value word.
std::map<const void*, std::unique_ptr<std::string>>& text_copies() {
  static std::map<const void*, std::unique_ptr<std::string>> copies;
  return copies;
}

int store_text(uint32_t* word, const char* value) {
  if (*value != '"') return kErrorConfiguration;
  // The last quote closes the text, so quotes inside it are kept and anything after it is dropped.
  const char* last = std::strrchr(value + 1, '"');
  if (!last) return kErrorConfiguration;
  size_t length = static_cast<size_t>(last - (value + 1));
  if (length >= kTextLimit) return kErrorConfiguration;
  try {
    auto copy = std::make_unique<std::string>(value + 1, length);
    // Stays valid after the move, because only the pointer to the string changes hands.
    const char* address = copy->c_str();
    // Frees the word's previous text, so an address read earlier dangles from here on.
    text_copies()[word] = std::move(copy);
    std::memcpy(word, &address, sizeof address);
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  }
  return 0;
}

int store_value(const ConfigRecord* record, uint32_t* word, const char* value, bool have_bit,
                uint32_t bit) {
  uint32_t kind = record->type & kTunableKindMask;
  if (have_bit && kind != kTunableBit) return kErrorConfiguration;
  bool truth = false;
  uint32_t n = 0;
  switch (kind) {
    case kTunableInteger:
      if (!parse_number(value, &n) || n < record->minimum || n > record->maximum)
        return kErrorConfiguration;
      // The minimum was checked first, so the subtraction cannot wrap; a step of 0 turns this test
      // off.
      if (record->step != 0 && (n - record->minimum) % record->step != 0) return kErrorConfiguration;
      *word = n;
      return 0;
    case kTunableBoolean:
      if (!parse_truth(value, &truth)) return kErrorConfiguration;
      *word = truth ? record->step : 0;
      return 0;
    case kTunableText: return store_text(word, value);
    case kTunableBit:
      // The bit number must also stay below 32, since a wider shift would be undefined.
      if (!have_bit || bit < record->minimum || bit > record->maximum || bit > 31 ||
          !parse_truth(value, &truth))
        return kErrorConfiguration;
      *word = truth ? (*word | (1u << bit)) : (*word & ~(1u << bit));
      return 0;
    case kTunablePower:
      if (!parse_number(value, &n) || n < record->minimum || n > record->maximum ||
          !is_power_of(n, record->step))
        return kErrorConfiguration;
      *word = n;
      return 0;
    case kTunableFlagMask:
      if (!parse_truth(value, &truth)) return kErrorConfiguration;
      *word = truth ? (*word | record->step) : (*word & ~record->step);
      return 0;
    default: return kErrorConfiguration;
  }
}

bool folds_names(const TunableTable& table) {
  // A table's own record takes precedence over the run-time's setting.
  if (const ConfigRecord* r = find_tunable("case_sensitivity", table)) return *tunable_word(r) != 0;
  return case_sensitivity();
}

}  // namespace

const ConfigRecord* find_tunable(const char* name, const TunableTable& table) {
  if (!name) return nullptr;
  for (const ConfigRecord* r : table)
    if (r->name && std::strcmp(r->name, name) == 0) return r;
  return nullptr;
}

const ConfigRecord* find_tunable(const char* name) { return find_tunable(name, tunable_records()); }

int assign_tunable(const char* text, const TunableTable& table) {
  const char* p = skip_spaces(text);
  // Spaces before the delimiter remain part of the name, which has to match exactly.
  const char* name_end = p + std::strcspn(p, "(:=");
  std::string name(p, name_end);
  p = name_end;
  bool have_index = false, have_bit = false;
  uint32_t index = 0, bit = 0;
  if (*p == '(') {
    ++p;
    if (!parse_decimal(&p, &index) || *p != ')') return kErrorConfiguration;
    ++p;
    have_index = true;
  }
  if (*p == ':') {
    ++p;
    if (!parse_decimal(&p, &bit)) return kErrorConfiguration;
    have_bit = true;
  }
  if (*p != '=') return kErrorConfiguration;
  std::string value = skip_spaces(p + 1);

  if (folds_names(table)) name = lower_ascii(name);
  const ConfigRecord* record = find_tunable(name.c_str(), table);
  // Syntax faults are reported before this point even for unknown names; index and value are not
  // looked at.
  if (!record) return 0;
  // An index equal to the count is valid, as array storage has count + 1 words.
  if (have_index && (!(record->type & kTunableArray) || index > record->count)) return kErrorConfiguration;
  // Quoted texts keep their case unless their record carries this flag.
  if (record->type & kTunableUpperCase) value = upper_ascii(value);
  return store_value(record, tunable_word(record, index), value.c_str(), have_bit, bit);
}

int assign_tunable(const char* text) { return assign_tunable(text, tunable_records()); }

bool tunable_flag(const char* name, const TunableTable& table, bool fallback) {
  const ConfigRecord* r = find_tunable(name, table);
  return r ? *tunable_word(r) != 0 : fallback;
}

}  // namespace qx::rt
