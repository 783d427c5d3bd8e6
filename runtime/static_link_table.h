// The static link table of a program: the entries linked into it, each a
// flag byte (0x20 code, 0x40 data), a 4-byte native address and a
// NUL-terminated name, ended by a flag byte 0. The first entry is the main
// program, named after it with a leading underscore.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qx::rt {

constexpr uint8_t kLinkCode = 0x20;
constexpr uint8_t kLinkData = 0x40;

struct LinkEntry {
  uint8_t flag;
  const void* address;
  std::string name;
};

// The table's bytes for `entries`.
std::vector<uint8_t> build_link_table(std::initializer_list<LinkEntry> entries);

// The entries of a table; stops at the end flag.
std::vector<LinkEntry> parse_link_table(const uint8_t* table);

// The markers that every program's table carries, found only by name.
std::vector<LinkEntry> standard_link_markers();

}  // namespace qx::rt
