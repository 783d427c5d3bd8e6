/*
 * Looks variables up in the live process environment and keeps a copy of what it finds, under
 * upper-cased names, in a snapshot list. The stored copies give callers of lookup_variable a
 * pointer that outlasts the call. Setting a variable goes to the platform first and reaches the
 * snapshot only on success, so a refused change leaves the snapshot as it was.
 */
#include "runtime/environment.h"

#include <list>

#include "platform/process.h"

namespace qx::rt {

namespace {

constexpr size_t kValueLimit = 1023;

struct SnapshotEntry {
  std::string name;
  std::string value;
};

// A list, so that a value handed out stays where it is while other
// entries come and go.
std::list<SnapshotEntry>& snapshot() {
  // Built at the first call, so start-up code elsewhere can use it whatever the order of static
  // initialisation.
  static std::list<SnapshotEntry> entries;
  return entries;
}

std::vector<VariableProvider>& providers() {
  static std::vector<VariableProvider> list;
  return list;
}

SnapshotEntry* find_entry(const std::string& upper_name) {
  for (SnapshotEntry& e : snapshot())
    if (e.name == upper_name) return &e;
  return nullptr;
}

void forget(const std::string& upper_name) {
  snapshot().remove_if([&](const SnapshotEntry& e) { return e.name == upper_name; });
}

// Enters the pair, keeping a stored copy whose value is the same.
SnapshotEntry* enter(const std::string& upper_name, const std::string& value) {
  SnapshotEntry* e = find_entry(upper_name);
  if (!e) {
    snapshot().push_back(SnapshotEntry{upper_name, value});
    return &snapshot().back();
  }
  // Assigning may move the text, and lookup_variable hands out pointers into it, so an equal value
  // is left untouched.
  if (e->value != value) e->value = value;
  return e;
}

// "=C:=C:\dir" splits into the name "=C:" and the value "C:\dir"; an entry without a dividing "="
// becomes a name with an empty value.
void split_entry(const std::string& entry, std::string* name, std::string* value) {
  // A leading "=" belongs to the name (Win32 keeps per-drive entries so).
  size_t eq = entry.find('=', entry.empty() ? 0 : 1);
  *name = entry.substr(0, eq);
  *value = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

}  // namespace

std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void take_environment_snapshot() {
  std::list<SnapshotEntry> fresh;
  for (const std::string& entry : platform::environment()) {
    SnapshotEntry e;
    split_entry(entry, &e.name, &e.value);
    e.name = upper_ascii(e.name);
    fresh.push_back(std::move(e));
  }
  snapshot() = std::move(fresh);
}

const char* lookup_variable(const char* name) {
  if (!name) return nullptr;
  // The first non-null answer wins, in order of registration, and is not entered into the
  // snapshot.
  for (VariableProvider p : providers())
    if (const char* v = p(name)) return v;
  std::string upper = upper_ascii(name);
  std::string value;
  // The live environment decides: a variable that has gone is dropped from the snapshot too, which
  // ends the life of pointers to its stored value.
  if (upper.empty() || !platform::get_env(upper, &value)) {
    forget(upper);
    return nullptr;
  }
  if (value.size() > kValueLimit) value.resize(kValueLimit);
  return enter(upper, value)->value.c_str();
}

uint32_t set_variable(const std::string& text) {
  // Only the first "=" divides, so "A=b=c" gives A the value "b=c".
  size_t eq = text.find('=');
  if (eq == std::string::npos) return platform::kErrorInvalidParameter;
  return set_variable(text.substr(0, eq), text.substr(eq + 1));
}

uint32_t set_variable(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return platform::kErrorInvalidParameter;
  platform::OsError err = platform::set_env(name, value);
  if (err != platform::kOk) return err;
  // The platform got the full value; the snapshot keeps at most the 1023 characters that a lookup
  // would return.
  std::string upper = upper_ascii(name);
  if (value.empty())
    forget(upper);
  else
    enter(upper, value.size() > kValueLimit ? value.substr(0, kValueLimit) : value);
  return platform::kOk;
}

void register_variable_provider(VariableProvider provider) {
  if (provider) providers().push_back(provider);
}

std::vector<std::string> environment_snapshot() {
  std::vector<std::string> out;
  for (const SnapshotEntry& e : snapshot()) out.push_back(e.name + "=" + e.value);
  return out;
}

std::vector<std::string> current_environment_upper() {
  std::vector<std::string> out;
  for (const std::string& entry : platform::environment()) {
    std::string name, value;
    split_entry(entry, &name, &value);
    out.push_back(upper_ascii(name) + "=" + value);
  }
  return out;
}

}  // namespace qx::rt
