/*
 * Stores named entry points and finds them again by name or by address. Entries live in a deque
 * and are not erased; the hash chains hold pointers into it, once for every linked entry and,
 * after make_working_copy, once more without the hidden ones. Both finding functions first call
 * ensure_filled, which brings in the built-in entries and then the static link table, if there is
 * one. Later additions go through link, which keeps both sets of chains in step.
 */
#include "runtime/program_table.h"

#include <array>
#include <deque>
#include <set>
#include <vector>

#include "runtime/program_name.h"
#include "runtime/registration.h"
#include "runtime/run_unit.h"
#include "runtime/static_link_table.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

using Chains = std::array<std::vector<ProgramTableEntry*>, kProgramTableChains>;

// A local static is built on first use, so declarations in other source files can register before
// main, whatever order their initialisers run in.
std::vector<BuiltinEntry>& builtin_entries() {
  static std::vector<BuiltinEntry> entries;
  return entries;
}

struct ProgramTable {
  std::deque<ProgramTableEntry> entries;  // stable addresses
  Chains chains;
  Chains working;
  bool working_made = false;
  bool builtins_entered = false;
  std::set<const uint8_t*> link_tables;
};

ProgramTable& table() {
  static ProgramTable t;
  return t;
}

// The chain of a name: taken over its upper-case form, so that an entry
// stays on the chain a lookup searches whatever "case_sensitivity" says.
uint32_t chain_of(const std::string& name) { return name_chain(upper_name(name)); }

// The test is made when an entry is linked or the working copy is built, so a later change of
// switch e does not alter chains already made.
bool hidden(const ProgramTableEntry& e) {
  if (!(e.flags & kEntryInternal) || switch_on('e')) return false;
  return e.name.compare(0, 4, "CBL_") != 0 && e.name.compare(0, 3, "qX_") != 0;
}

void link(ProgramTableEntry* e) {
  ProgramTable& t = table();
  uint32_t chain = chain_of(e->name);
  t.chains[chain].push_back(e);
  if (t.working_made && !hidden(*e)) t.working[chain].push_back(e);
}

void enter_builtins() {
  ProgramTable& t = table();
  if (t.builtins_entered) return;
  t.builtins_entered = true;
  for (const BuiltinEntry& b : builtin_entries()) add_program_entry(b.name, b.flags, b.address);
}

void ensure_filled() {
  enter_builtins();
  if (const uint8_t* slt = static_link_table()) enter_static_link_table(slt);
}

// kRequestCall, 0x00010000, matches kEntryCode (0x40010023) but not kEntryData (0x40020023);
// kRequestNumber, 0x00000001, matches both.
bool answers(const ProgramTableEntry& e, uint32_t request) {
  uint32_t r = request & kRequestMask;
  return !e.removed && (e.flags & r) == r;
}

void working_copy_initialiser() { make_working_copy(); }
QX_INITIALISER(working_copy_initialiser, 240);

}  // namespace

bool register_builtin_entry(const BuiltinEntry& entry) {
  builtin_entries().push_back(entry);
  if (table().builtins_entered) add_program_entry(entry.name, entry.flags, entry.address);
  return true;
}

ProgramTableEntry* add_program_entry(const std::string& name, uint32_t flags, void* address,
                                     LoadedLibrary* library, const std::string& module) {
  ProgramTable& t = table();
  t.entries.emplace_back();
  ProgramTableEntry* e = &t.entries.back();
  // Without an "@", find gives npos and substr keeps the whole name.
  e->name = name.substr(0, name.find('@'));
  e->module = module;
  e->flags = flags;
  e->address = address;
  e->library = library;
  link(e);
  return e;
}

ProgramTableEntry* find_program_entry(const std::string& name, uint32_t request) {
  ensure_filled();
  ProgramTable& t = table();
  const Chains& chains = t.working_made ? t.working : t.chains;
  std::string key = comparison_key(name);
  // Chains keep the order of addition, so the earlier of two matching entries wins.
  for (ProgramTableEntry* e : chains[chain_of(name)])
    if (answers(*e, request) && comparison_key(e->name) == key) return e;
  return nullptr;
}

ProgramTableEntry* find_entry_by_address(const void* address) {
  ensure_filled();
  ProgramTableEntry* data = nullptr;
  // Walks the deque rather than the working copy, so a hidden entry can be found too. The first
  // data entry is held back in case no code entry follows.
  for (ProgramTableEntry& e : table().entries) {
    if (e.removed || e.address != address) continue;
    if (answers(e, kRequestCall)) return &e;
    if (!data) data = &e;
  }
  return data;
}

void enter_static_link_table(const uint8_t* slt) {
  ProgramTable& t = table();
  // The insertion marks the table as entered before it is parsed, and reports false for a table
  // seen before.
  if (!slt || !t.link_tables.insert(slt).second) return;
  enter_builtins();
  for (const LinkEntry& le : parse_link_table(slt)) {
    std::string name = le.name;
    if (!name.empty() && name[0] == '_') name.erase(0, 1);
    add_program_entry(name, le.flag == kLinkData ? kEntryData : kEntryCode,
                      const_cast<void*>(le.address));
  }
}

void remove_library_entries(const LoadedLibrary* library) {
  ProgramTable& t = table();
  auto unlink = [&](Chains& chains) {
    for (auto& chain : chains) {
      for (auto it = chain.begin(); it != chain.end();)
        it = (*it)->library == library ? chain.erase(it) : it + 1;
    }
  };
  unlink(t.chains);
  unlink(t.working);
  for (ProgramTableEntry& e : t.entries)
    if (e.library == library) e.removed = true;
}

void make_working_copy() {
  ensure_filled();
  ProgramTable& t = table();
  for (uint32_t i = 0; i < kProgramTableChains; ++i) {
    // Clearing first lets the copy be rebuilt without listing an entry twice.
    t.working[i].clear();
    for (ProgramTableEntry* e : t.chains[i])
      if (!hidden(*e)) t.working[i].push_back(e);
  }
  t.working_made = true;
}

}  // namespace qx::rt
