/*
 * Derives from a program name the spellings a lookup tries, the key names are compared by and the
 * hash chain they sit on. Nothing is stored here. lookup_forms and comparison_key read run-time
 * settings at each call, so one name can give different results after a setting changes.
 */
#include "runtime/program_name.h"

#include "runtime/switches.h"

namespace qx::rt {

std::string convert_program_name(const std::string& name) {
  std::string out = name;
  if (out.empty()) return out;
  if (out[0] == '0')
    out[0] = 'J';
  else if (out[0] >= '1' && out[0] <= '9')
    out[0] = static_cast<char>('A' + (out[0] - '1'));
  for (size_t i = 1; i < out.size(); ++i)
    if (out[i] == '-') out[i] = '0';
  return out;
}

namespace {

void add_forms(const std::string& name, std::vector<std::string>* out) {
  if (switch_bit('M', 0)) {
    std::string converted = convert_program_name(name);
    if (converted != name) out->push_back(converted);
  }
  out->push_back(name);
}

}  // namespace

std::vector<std::string> lookup_forms(const std::string& name) {
  std::vector<std::string> out;
  add_forms(name, &out);
  if (name.size() > kSignificantNameLength) add_forms(name.substr(0, kSignificantNameLength), &out);
  return out;
}

std::string upper_name(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string lower_name(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string comparison_key(const std::string& name) {
  return case_sensitivity() ? upper_name(name) : name;
}

uint32_t name_chain(const std::string& key) {
  uint32_t h = 1;
  for (char ch : key) {
    int32_t c = static_cast<int8_t>(static_cast<uint8_t>(ch));
    // For "AB" this gives 1 * 65 + 1 = 66, then 66 * 66 + 1 = 4357, and 4357 % 509 = 285. A byte
    // such as 0xE9 counts as -23, so the product wraps modulo 2^32.
    h = h * static_cast<uint32_t>(c) + 1u;
  }
  return h % kProgramTableChains;
}

}  // namespace qx::rt
