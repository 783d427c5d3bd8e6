// Tunables: the named, typed settings that modules declare with
// QX_TUNABLE, looked up by name and assigned from "set" lines.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/registration.h"

namespace qx::rt {

// The low six bits of a tunable's type byte: how its value text is read.
constexpr uint32_t kTunableInteger = 0;   // number within [min, max], (n - min) a multiple of step
constexpr uint32_t kTunableBoolean = 1;   // TRUE stores the step, FALSE 0
constexpr uint32_t kTunableText = 2;      // "quoted text", stored as the address of a copy
constexpr uint32_t kTunableBit = 3;       // TRUE/FALSE sets or clears bit ":n" (n in [min, max])
constexpr uint32_t kTunablePower = 4;     // number within [min, max] that is a power of step
constexpr uint32_t kTunableFlagMask = 5;  // TRUE sets the step's bits, FALSE clears them
constexpr uint32_t kTunableKindMask = 0x3F;
// Flags of the type byte.
// Indexed by "(n)" with n from 0 up to and including the element count,
// so the storage of an array tunable holds count + 1 words.
constexpr uint32_t kTunableArray = 0x40;
constexpr uint32_t kTunableUpperCase = 0x80;  // the value text is upper-cased before parsing

using TunableTable = std::vector<const ConfigRecord*>;

// The record named exactly `name` in `table` (the run-time's records when
// not given), or null.
const ConfigRecord* find_tunable(const char* name, const TunableTable& table);
const ConfigRecord* find_tunable(const char* name);

// Assigns from the text after "set ": name, optional "(index)", optional
// ":bit", "=", value. 0 on success and for a name no tunable has; 79 for
// any fault of syntax, index or value; 105 when a text cannot be stored.
// Names are folded to lower case when the table's "case_sensitivity" is
// TRUE (the run-time's setting when the table has none).
int assign_tunable(const char* text, const TunableTable& table);
int assign_tunable(const char* text);

// The 32-bit element `index` of a tunable's value.
inline uint32_t* tunable_word(const ConfigRecord* record, uint32_t index = 0) {
  return static_cast<uint32_t*>(record->value) + index;
}

// The tunable's value as true/false, for records read by name.
bool tunable_flag(const char* name, const TunableTable& table, bool fallback);

}  // namespace qx::rt
