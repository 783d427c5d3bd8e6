/*
 * Copies string values from the registry into the process environment. read_values lists one key
 * and passes each usable value to collect, which keeps one entry per name; the variables are set
 * only after the keys have been read. Because a later value replaces an earlier one, the order of
 * the read_values calls decides which key wins.
 */
#include "runtime/registry_merge.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/registry.h"
#include "runtime/environment.h"

namespace qx::rt {

namespace {

constexpr const char* kRootKey = "Software\\Quantrellix";
constexpr size_t kNameLimit = 1024;
constexpr size_t kDataLimit = 1024;
constexpr size_t kVersionLimit = 30;

using Collected = std::vector<std::pair<std::string, std::string>>;

// The first spelling and position are kept and only the value changes: "Path" = a followed by
// "PATH" = b leaves "Path" = b.
void collect(Collected* out, const std::string& name, const std::string& value) {
  std::string upper = upper_ascii(name);
  for (auto& entry : *out) {
    if (upper_ascii(entry.first) == upper) {
      if (entry.second != value) entry.second = value;
      return;
    }
  }
  out->emplace_back(name, value);
}

// Every string value of `parent`\`path`, when that key opens.
void read_values(platform::RegistryKey parent, const std::string& path, Collected* out) {
  platform::RegistryKeyGuard key;
  if (platform::open_registry_subkey(parent, path, key.out()) != platform::kOk) return;
  for (uint32_t index = 0;; ++index) {
    platform::RegistryValue value;
    platform::RegistryEnum got =
        platform::enum_registry_value(key.get(), index, kNameLimit, kDataLimit, &value);
    if (got == platform::RegistryEnum::kEnd) break;
    // A skipped value still uses up an index, so the loop goes on to the next one and ends only at
    // kEnd.
    if (got == platform::RegistryEnum::kSkipped || value.name.empty()) continue;
    // Only text can become a variable; binary and numeric data are skipped.
    if (value.type == platform::RegistryValueType::kOther) continue;
    std::string data = value.data;
    if (value.type == platform::RegistryValueType::kExpandableString &&
        !platform::expand_environment_references(value.data, kDataLimit, &data))
      continue;
    collect(out, value.name, data);
  }
}

}  // namespace

void merge_registry_into_environment() {
  std::string parsed;
  if (platform::get_env("COBREG_PARSED", &parsed) && parsed == "True") return;
  platform::RegistryKeyGuard root;
  // The current user's key is tried only when the local machine's does not open; the two are not
  // combined.
  if (platform::open_registry_key(platform::RegistryRoot::kLocalMachine, kRootKey, root.out()) !=
          platform::kOk &&
      platform::open_registry_key(platform::RegistryRoot::kCurrentUser, kRootKey, root.out()) !=
          platform::kOk)
    return;
  Collected collected;
  platform::RegistryKeyGuard cobol;
  if (platform::open_registry_subkey(root.get(), "COBOL", cobol.out()) == platform::kOk) {
    std::string version;
    if (platform::read_registry_string(cobol.get(), "Version", kVersionLimit, &version) &&
        !version.empty())
      read_values(cobol.get(), version + "\\Environment", &collected);
    read_values(cobol.get(), "Environment", &collected);
    read_values(root.get(), "Environment", &collected);
  }
  for (const auto& entry : collected) platform::set_env(entry.first, entry.second);
  // Set last, so it overrides a collected value of the same name. Child processes that inherit the
  // environment then skip the merge.
  platform::set_env("COBREG_PARSED", "True");
}

}  // namespace qx::rt
