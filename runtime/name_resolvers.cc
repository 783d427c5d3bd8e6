// The resolvers for one-byte call numbers and for mapped program names.
#include <array>
#include <cstdio>

#include "runtime/file_name_map.h"
#include "runtime/program_table.h"
#include "runtime/registration.h"
#include "runtime/resolvers.h"
#include "runtime/rt_error.h"

namespace qx::rt {

namespace {

// One entry per call number 0x80-0xFF.
std::array<ProgramTableEntry*, 128> g_call_numbers{};

// A call number n is the routine "_qXiD7" followed by n in two upper-case
// hexadecimal digits, looked up with request 1 (the program table and the
// library resolvers); a missing one stops the search with 198.
Resolution resolve_call_number(ProgramName* name, uint32_t) {
  Resolution r;
  auto n = static_cast<uint8_t>(name->text[0]);
  ProgramTableEntry*& cached = g_call_numbers[n - 0x80];
  if (cached && cached->removed) cached = nullptr;
  if (!cached) {
    char routine[16];
    std::snprintf(routine, sizeof routine, "_qXiD7%02X", n);
    FindResult found = find_program(routine, kRequestNumber);
    if (!found.entry) {
      r.status = ResolveStatus::kStop;
      r.error = kErrorLoadFailure;
      name->text = routine;
      return r;
    }
    cached = found.entry;
  }
  r.status = ResolveStatus::kFound;
  r.entry = cached;
  return r;
}

// A "$" name goes through the file-name mapper (no variable search); the
// mapped text replaces the name for the resolvers after this one.
Resolution resolve_mapped_name(ProgramName* name, uint32_t) {
  Resolution r;
  MappedFileName mapped;
  int kind = map_file_name(name->text, false, true, &mapped);
  if (kind == kMapUnresolvable || mapped.names[0].empty()) {
    r.status = ResolveStatus::kStop;
    r.error = kErrorLoadFailure;
    return r;
  }
  ProgramName rewritten;
  if (parse_program_name(mapped.names[0], &rewritten) != 0) {
    r.status = ResolveStatus::kStop;
    r.error = kErrorLoadFailure;
    return r;
  }
  *name = rewritten;
  return r;
}

void register_call_number_resolver() {
  register_resolver(resolve_call_number, 0x10000, NameClass::kCallNumber, 0);
}
void register_mapped_name_resolver() {
  register_resolver(resolve_mapped_name, 0x10000, NameClass::kMapped, 0);
}
QX_INITIALISER(register_call_number_resolver, 500);
QX_INITIALISER(register_mapped_name_resolver, 510);

}  // namespace

}  // namespace qx::rt
