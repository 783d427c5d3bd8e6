// The file-name mapper: turns a COBOL file name into operating-system names
// through environment variables (dd_NAME, DD_NAME, COB...), the built-in
// device names, search lists and the COBDATA data directories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::rt {

// Kinds of result.
constexpr int kMapUnresolvable = -1;
constexpr int kMapUnchanged = 0;
constexpr int kMapName = 1;        // names[0], possibly found along a search list
constexpr int kMapThreeNames = 2;  // commands per open mode: input, output, I-O
constexpr int kMapDataIndex = 3;   // names[0] data file, names[1] index file
constexpr int kMapStdin = 5;
constexpr int kMapStdout = 6;
constexpr int kMapStderr = 7;
constexpr int kMapDataDirectory = 8;  // names[0], the name found along COBDATA

struct MappedFileName {
  int kind = kMapUnchanged;
  std::string names[3];
  bool search_list = false;  // names[0] came from a ";"-separated list
};

// One entry of the mapping table.
struct FileNameMapEntry {
  uint16_t hash = 0x8000;  // 0x8000: empty
  std::string key;
  int kind = 0;
  std::string names[3];
  bool search_list = false;
};

// The open-addressing table: n + n/3 + 5 entries for the 8 built-in names
// plus the n - 8 environment variables taken in.
class FileNameMapTable {
 public:
  // Builds the table from "NAME=value" strings: every variable named
  // dd_KEY (either case of each d) or COB... with a non-empty value.
  explicit FileNameMapTable(const std::vector<std::string>& environment);

  // The entry whose key equals `key` ("." and "_" compare equal), or null.
  const FileNameMapEntry* find(const std::string& key) const;

  size_t size() const { return slots_.size(); }

  // The table's hash of a key: h = 3h + c over its characters with "."
  // counted as "_", taken AND 0x7FFF.
  static uint16_t hash(const std::string& key);

 private:
  void insert(FileNameMapEntry entry);
  std::vector<FileNameMapEntry> slots_;
};

// Maps `name` with `table`. A leading "$" asks for the variable form;
// `try_variables` lets a plain name be looked up as a variable too;
// `no_search` takes the first directory of a search list without looking
// for the file. Returns the kind, also stored in `*out`.
int map_file_name(const FileNameMapTable& table, const std::string& name, bool try_variables,
                  bool no_search, MappedFileName* out);

// The same with the run-time's table, built from the environment at the
// first request (error 105 when memory runs out).
int map_file_name(const std::string& name, bool try_variables, bool no_search, MappedFileName* out);

}  // namespace qx::rt
