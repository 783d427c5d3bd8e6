// The resolver list and the program search.
//
// Resolvers are kept in ascending priority, equal priorities in the order
// of registration. A search offers the parsed name to every resolver whose
// capability mask holds all of the low 24 bits of the request flags and
// whose name class fits; the first that finds an entry wins. A resolver
// may also stop the search with an error number, or rewrite the name for
// the resolvers after it.
#pragma once

#include <cstdint>
#include <string>

namespace qx::rt {

struct ProgramTableEntry;

// A name as the search sees it: the whole text and its parts.
struct ProgramName {
  std::string text;
  std::string directory;  // drive and directory, with the last separator
  std::string base;
  std::string extension;  // with its "."
};

// Parses `text` into `*out`: 0, or 104 for an empty name.
int parse_program_name(const std::string& text, ProgramName* out);

enum class ResolveStatus { kPass, kFound, kStop };

struct Resolution {
  ResolveStatus status = ResolveStatus::kPass;
  ProgramTableEntry* entry = nullptr;  // kFound
  int error = 0;                       // kStop
};

using Resolver = Resolution (*)(ProgramName* name, uint32_t request);

enum class NameClass {
  kAny,
  kCallNumber,  // one byte with bit 7 set
  kMapped,      // beginning with "$"
};

// Adds a resolver. 0, or 105 when there is no memory for it.
int register_resolver(Resolver resolver, uint32_t capability_mask, NameClass name_class,
                      uint8_t priority);
// Takes a resolver off the list (for tests and modules that leave).
void unregister_resolver(Resolver resolver);

// The outcome of a search: the entry, or an error number (104, 105, 173,
// 174, 198, ...) with the name it concerns.
struct FindResult {
  ProgramTableEntry* entry = nullptr;
  int error = 0;
  std::string name;
};

// Finds the program `name` with `request` flags (kRequestCall for a CALL
// by name).
FindResult find_program(const std::string& name, uint32_t request);

}  // namespace qx::rt
