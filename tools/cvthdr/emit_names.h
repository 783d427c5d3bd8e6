// COBOL names made from C names, and the name table that keeps every name
// given out so far (with the reserved words entered first), so that no two
// items of the copy file get the same name.
#pragma once

#include <cstdint>
#include <string>

#include "tools/cvthdr/name_map.h"

namespace qx::cvthdr {

struct Context;

// An entry of the name table (keyed by the name in upper case: the table
// compares names ignoring case; only lookups are made, so it is hashed).
enum class EntryKind : uint8_t { kReserved, kTypeLevel, kMember };

struct NameEntry {
  int use_count;
  EntryKind kind;
  uint32_t owner;  // the structure of a member entry
};

// How a name is used: the role decides how a clash is resolved and the case
// the name is written in.
enum class NameRole : uint8_t {
  kTypeLevel,   // typedefs, tags, functions, macro constants: case kept (unless -c)
  kMember,      // structure and union members: lower case
  kEnumerator,  // enumerator constants: lower case
};

// The number of entries of the reserved-word list (COL is listed twice).
constexpr int kReservedWordCount = 612;

// Empties the name table (the start of a run).
void reset_name_table(Context& cx);

// Enters the reserved words, then end-set, recover and recovery once more.
void load_reserved_words(Context& cx);

// Enters one word as a reserved word (-R, and each word of the list).
void reserve_name(Context& cx, const std::string& name);

// Converts `c_name` to a COBOL name and enters it: trailing underscores go,
// a name of 30 or more characters is cut to 29, underscores become hyphens;
// a name met before gets its new use count in front of it (a leading hyphen
// always gets one). A member (`owner` names its structure or union, from 1)
// that meets a member of another structure is used unchanged.
std::string convert_name(Context& cx, const std::string& c_name, NameRole role, uint32_t owner = 0);

// The same name as a reference to a type ("usage", "returning", "by ..."):
// in lower case.
std::string lower_name(const std::string& cobol_name);

// The use count of a name (as the table compares it), or -1 when absent.
int name_use_count(Context& cx, const std::string& cobol_name);

// The number of names in the table.
int name_table_size(Context& cx);

}  // namespace qx::cvthdr
