// The program table: every program and data entry the run-time can find by
// name, in 509 hash chains.
//
// It is filled from the static link table at the first program entry,
// from the run-time's own built-in entries, and by every entry point taken
// from a library later. Lookups use the working copy of the chains, made
// at initialiser priority 240: with switch e off the internal entries
// (other than "CBL_..." and "qX_...") are left out of it.
#pragma once

#include <cstdint>
#include <string>

namespace qx::rt {

struct LoadedLibrary;
struct ProgramDescriptor;

// Entry flags. The low 24 bits say what an entry answers: a request
// matches when the entry has every one of its low 24 bits.
constexpr uint32_t kEntryCode = 0x40010023;
constexpr uint32_t kEntryData = 0x40020023;
constexpr uint32_t kEntryInternal = 0x00000400;  // hidden unless switch e
constexpr uint32_t kRequestMask = 0x00FFFFFF;
constexpr uint32_t kRequestCall = 0x00010000;    // CALL by name: code entries
constexpr uint32_t kRequestNumber = 0x00000001;  // call numbers: code and data

struct ProgramTableEntry {
  std::string name;
  std::string module;  // the library file it came from; empty for static entries
  uint32_t flags = 0;
  void* address = nullptr;
  LoadedLibrary* library = nullptr;  // owning library; null for static entries
  const ProgramDescriptor* descriptor = nullptr;
  bool removed = false;  // its library was freed; kept so caches can tell
};

// Adds an entry (a name containing "@" counts only up to it) and returns
// it; it stays at that address for the life of the process.
ProgramTableEntry* add_program_entry(const std::string& name, uint32_t flags, void* address,
                                     LoadedLibrary* library = nullptr,
                                     const std::string& module = std::string());

// The first entry of the working copy whose name compares equal to `name`
// (see comparison_key) and which answers `request`; null when none.
ProgramTableEntry* find_program_entry(const std::string& name, uint32_t request);

// The entry whose address is `address` (code entries first); null.
ProgramTableEntry* find_entry_by_address(const void* address);

// Takes the entries of a static link table (names without their leading
// underscore). A table already entered is not entered twice.
void enter_static_link_table(const uint8_t* table);

// Unlinks every entry of `library` (its library is being freed).
void remove_library_entries(const LoadedLibrary* library);

// Makes the working copy of the chains (initialiser 240). Before it is
// made, lookups see every entry.
void make_working_copy();

// A built-in entry of the run-time, declared next to its routine with
// QX_BUILTIN_ENTRY; entered into the table when the table is first used.
struct BuiltinEntry {
  const char* name;
  void* address;
  uint32_t flags;
};
bool register_builtin_entry(const BuiltinEntry& entry);

}  // namespace qx::rt

#define QX_BUILTIN_CONCAT2(a, b) a##b
#define QX_BUILTIN_CONCAT(a, b) QX_BUILTIN_CONCAT2(a, b)
// Declares `routine` as a built-in code entry named `name`.
#define QX_BUILTIN_ENTRY(name, routine, flags)                                             \
  static const bool QX_BUILTIN_CONCAT(qx_builtin_, __LINE__) = ::qx::rt::register_builtin_entry( \
      {(name), reinterpret_cast<void*>(&(routine)), (flags)})
