/*
 * Searches for a program by asking a prioritised list of resolver functions in turn. find_program
 * parses the text once, then hands the same ProgramName to each resolver that qualifies, until one
 * reports kFound or kStop; if none does, the program is not found. The list lasts as long as the
 * process and begins with resolve_in_table, which tries the lookup forms against the program
 * table. Other resolvers are added and removed by function pointer.
 */
#include "runtime/resolvers.h"

#include <list>
#include <new>

#include "platform/path.h"
#include "runtime/program_name.h"
#include "runtime/program_table.h"
#include "runtime/rt_error.h"
#include "runtime/run_unit.h"

namespace qx::rt {

namespace {

struct ResolverRecord {
  Resolver resolver;
  uint32_t mask;
  NameClass name_class;
  uint8_t priority;
};

Resolution resolve_in_table(ProgramName* name, uint32_t request);

std::list<ResolverRecord>& resolvers() {
  // The program-table resolver is there from the start.
  static std::list<ResolverRecord> list{{resolve_in_table, 0xFFFFFF, NameClass::kAny, 1}};
  return list;
}

bool fits(NameClass name_class, const std::string& text) {
  switch (name_class) {
    case NameClass::kAny:
      return true;
    case NameClass::kCallNumber:
      return text.size() == 1 && (static_cast<uint8_t>(text[0]) & 0x80);
    case NameClass::kMapped:
      return !text.empty() && text[0] == '$';
  }
  return false;
}

// An entry answers a name with an extension only when it came from a
// module with that extension.
bool extension_matches(const ProgramTableEntry* e, const std::string& extension) {
  if (extension.empty()) return true;
  platform::PathParts module = platform::split_path(e->module);
  return upper_name(module.extension) == upper_name(extension);
}

// The program table: the base name under each of its lookup forms.
Resolution resolve_in_table(ProgramName* name, uint32_t request) {
  Resolution r;
  for (const std::string& form : lookup_forms(name->base)) {
    ProgramTableEntry* e = find_program_entry(form, request);
    if (e && extension_matches(e, name->extension)) {
      r.status = ResolveStatus::kFound;
      r.entry = e;
      return r;
    }
  }
  return r;
}

}  // namespace

int parse_program_name(const std::string& text, ProgramName* out) {
  if (text.empty()) return kErrorEmptyProgramName;
  out->text = text;
  // A single byte of 0x80 or above is a call number, not a path, so it is kept whole as the base.
  if (text.size() == 1 && (static_cast<uint8_t>(text[0]) & 0x80)) {
    out->directory.clear();
    out->base = text;
    out->extension.clear();
    return 0;
  }
  platform::PathParts parts = platform::split_path(text);
  out->directory = parts.drive + parts.directory;
  out->base = parts.name;
  out->extension = parts.extension;
  // An extension alone is enough; only a text that yields neither name nor extension, such as a
  // bare directory, is an error.
  return out->base.empty() && out->extension.empty() ? kErrorEmptyProgramName : 0;
}

int register_resolver(Resolver resolver, uint32_t capability_mask, NameClass name_class,
                      uint8_t priority) {
  std::list<ResolverRecord>& list = resolvers();
  // Stepping over equal priorities keeps registration order: into 1, 1, 5 a new 1 goes third. A
  // priority of 0 comes before the program-table resolver, which has 1.
  auto it = list.begin();
  while (it != list.end() && it->priority <= priority) ++it;
  try {
    list.insert(it, {resolver, capability_mask, name_class, priority});
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  }
  return 0;
}

void unregister_resolver(Resolver resolver) {
  // Removes every record of this function, whatever its mask or class. A search already running
  // uses its own copy of the list and may still call it.
  resolvers().remove_if([&](const ResolverRecord& r) { return r.resolver == resolver; });
}

FindResult find_program(const std::string& text, uint32_t request) {
  ensure_initialised();
  FindResult result;
  result.name = text;
  ProgramName name;
  if (int error = parse_program_name(text, &name)) {
    result.error = error;
    return result;
  }
  uint32_t r = request & kRequestMask;
  try {
    // A copy: a resolver may register another one (a module it loads).
    std::list<ResolverRecord> list = resolvers();
    for (const ResolverRecord& rec : list) {
      // The class is tested against name.text as it stands now, so a resolver that rewrites the
      // name also affects which later ones are asked. A rewrite must change base and extension as
      // well as text, since resolve_in_table reads only those two.
      if ((rec.mask & r) != r || !fits(rec.name_class, name.text)) continue;
      Resolution res = rec.resolver(&name, request);
      if (res.status == ResolveStatus::kFound) {
        result.entry = res.entry;
        return result;
      }
      if (res.status == ResolveStatus::kStop) {
        result.error = res.error;
        result.name = name.text;
        return result;
      }
    }
  } catch (const std::bad_alloc&) {
    result.error = kErrorNoMemory;  // for an entry or a name
    return result;
  }
  result.error = kErrorProgramNotFound;
  result.name = name.text;
  return result;
}

}  // namespace qx::rt
