/*
 * Finds the double-byte tables of one code page by reading a file of fixed-size entries in
 * sequence. load_system_dbcs_table decides whether the file is needed, locates it and keeps the
 * outcome in function statics. load_dbcs_table does the scan and relies on read_full to get whole
 * entries.
 */
#include "console/dbcs_table.h"

#include <cstring>

#include "platform/handle.h"
#include "platform/input_file.h"
#include "runtime/runtime_directory.h"

namespace qx::con {

namespace {

// Fills `size` bytes unless the file ends first; the count read.
platform::OsError read_full(platform::Handle h, uint8_t* data, size_t size, size_t* got) {
  *got = 0;
  // A read may return fewer bytes than asked for, and a partial entry would shift all later
  // offsets; zero bytes means the end of the file.
  while (*got < size) {
    size_t n = 0;
    platform::OsError err = platform::read_some(h, data + *got, size - *got, &n);
    if (err != platform::kOk) return err;
    if (n == 0) break;
    *got += n;
  }
  return platform::kOk;
}

}  // namespace

DbcsLoad load_dbcs_table(const std::string& path, uint32_t code_page, DbcsTables* tables) {
  platform::InputFileGuard f;
  if (platform::open_input_file(path, f.out()) != platform::kOk) return DbcsLoad::kNoFile;
  uint8_t entry[kDbcsEntrySize];
  for (;;) {
    size_t got = 0;
    if (read_full(f.get(), entry, sizeof entry, &got) != platform::kOk) return DbcsLoad::kNoFile;
    if (got < sizeof entry) return DbcsLoad::kNoMatch;
    // Low byte first: 0xA8 0x03 gives 0x03A8, code page 936.
    uint32_t cp = static_cast<uint32_t>(entry[2] | (entry[3] << 8));
    if (cp != code_page) continue;
    // The four tables lie end to end: 304 + 256 = 560, + 512 = 1072, + 30 = 1102, + 30 = 1132, the
    // entry size.
    std::memcpy(tables->first_characters, entry + 304, sizeof tables->first_characters);
    std::memcpy(tables->line_drawing, entry + 560, sizeof tables->line_drawing);
    std::memcpy(tables->table_a, entry + 1072, sizeof tables->table_a);
    std::memcpy(tables->table_b, entry + 1102, sizeof tables->table_b);
    return DbcsLoad::kLoaded;
  }
}

bool dbcs_table_wanted(bool dbcs_system, uint32_t code_page) {
  return dbcs_system && code_page != 932 && code_page != 942;
}

bool load_system_dbcs_table(bool dbcs_system, uint32_t code_page, DbcsTables* tables) {
  static bool tried = false;
  static bool loaded = false;
  static DbcsTables kept;
  if (!dbcs_table_wanted(dbcs_system, code_page)) return false;
  // Set before the search, so a failed search is not repeated either.
  if (!tried) {
    tried = true;
    std::string path = rt::find_in_runtime_directories("QXDBCS.TBL");
    loaded = !path.empty() && load_dbcs_table(path, code_page, &kept) == DbcsLoad::kLoaded;
  }
  if (loaded) *tables = kept;
  return loaded;
}

}  // namespace qx::con
