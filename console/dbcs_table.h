// The double-byte table file "QXDBCS.TBL": entries of 1132 bytes, the first
// whose code page (little-endian, at offset 2) is the system's gives the
// tables for the double-byte screen routines.
#pragma once

#include <cstdint>
#include <string>

namespace qx::con {

constexpr size_t kDbcsEntrySize = 1132;

struct DbcsTables {
  uint8_t first_characters[256];
  uint8_t line_drawing[512];
  uint8_t table_a[30];
  uint8_t table_b[30];
};

enum class DbcsLoad {
  kLoaded,   // `*tables` holds the matching entry
  kNoMatch,  // the file has no entry for the code page (a short last entry counts as none)
  kNoFile,   // the file could not be opened or read
};

// Reads `path` and loads the first entry for `code_page` into `*tables`;
// `*tables` is left alone unless it is kLoaded.
DbcsLoad load_dbcs_table(const std::string& path, uint32_t code_page, DbcsTables* tables);

// Whether the table file is read at all: only on double-byte systems whose
// code page is neither 932 nor 942.
bool dbcs_table_wanted(bool dbcs_system, uint32_t code_page);

// The start-up step: on a system that wants it, the file is searched along
// COBDIR and read once. True when an entry was loaded.
bool load_system_dbcs_table(bool dbcs_system, uint32_t code_page, DbcsTables* tables);

}  // namespace qx::con
