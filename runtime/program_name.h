// The forms under which a program name is looked up.
//
// Names are significant to 30 characters; with switch M bit 0 a name is
// converted (leading "0" to "J", leading "1"-"9" to "A"-"I", every later
// "-" to "0") and looked up in that form first; with "case_sensitivity"
// TRUE names are compared in upper case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::rt {

constexpr size_t kSignificantNameLength = 30;
constexpr uint32_t kProgramTableChains = 509;

// The switch-M conversion of `name` (applied whatever the switch says).
std::string convert_program_name(const std::string& name);

// The names to look up for `name`, in order: the converted form when
// switch M bit 0 is on and it differs, then `name`; when `name` is longer
// than 30 characters, the same again for its first 30.
std::vector<std::string> lookup_forms(const std::string& name);

// The key under which the program table compares a name: the name itself,
// or in upper case when "case_sensitivity" is TRUE.
std::string comparison_key(const std::string& name);

// The chain of a key: h = 1, then h = h * c + 1 for each byte c taken as a
// signed 8-bit value, in 32-bit arithmetic; h read as unsigned, modulo 509.
uint32_t name_chain(const std::string& key);

// `text` in upper or lower case (ASCII letters only).
std::string upper_name(std::string text);
std::string lower_name(std::string text);

}  // namespace qx::rt
