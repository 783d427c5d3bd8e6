/*
 * Turns the file name a program gives into the name or device to open. A hash table is built once
 * from the environment, holding the standard device names, the variables starting with DD_ and
 * those starting with COB. A lookup takes the first component of the name as key and tries the
 * table, the device names in any case, the run-time's directories, a variable of that name if
 * allowed and last the COBDATA search; the first that answers decides the kind of result.
 */
#include "runtime/file_name_map.h"

#include <cstring>
#include <memory>
#include <new>

#include "runtime/environment.h"
#include "runtime/rt_error.h"
#include "runtime/runtime_directory.h"
#include "runtime/search_list.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

// A hash has at most 15 bits, so this value with bit 15 set can mark a free slot without matching
// a real hash.
constexpr uint16_t kEmpty = 0x8000;
constexpr size_t kBuiltInNames = 8;

// Dots and underscores count as the same, in the hash as well as in comparisons, so the file name
// SALES.DAT finds the variable DD_SALES_DAT.
char key_char(char c) { return c == '.' ? '_' : c; }

bool keys_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (key_char(a[i]) != key_char(b[i])) return false;
  return true;
}

bool is_d(char c) { return c == 'd' || c == 'D'; }

// The key an environment variable gives, or false when it gives none.
bool key_of_variable(const std::string& name, std::string* key) {
  // A DD_ prefix is cut off while a COB name stays whole: DD_SALES gives SALES, COBDIR gives
  // COBDIR. DD_ alone gives no key.
  if (name.size() > 3 && is_d(name[0]) && is_d(name[1]) && name[2] == '_')
    *key = name.substr(3);
  else if (name.compare(0, 3, "COB") == 0)
    *key = name;
  else
    return false;
  for (char& c : *key) c = key_char(c);
  return !key->empty();
}

bool is_command_mark(char c) { return c == '<' || c == '>' || c == '|'; }

// Commands per open mode: the texts after "<", ">" and "|"; a double quote
// also ends the first of them.
void parse_commands(const char* p, FileNameMapEntry* e) {
  // The caller has skipped a leading quote, so "<sort" >out stores sort in slot 0 and out in slot
  // 1; later quotes are kept as text.
  bool first = true;
  while (*p) {
    if (!is_command_mark(*p)) {
      ++p;
      continue;
    }
    int slot = *p == '<' ? 0 : *p == '>' ? 1 : 2;
    const char* start = ++p;
    while (*p && !is_command_mark(*p) && !(first && *p == '"')) ++p;
    e->names[slot].assign(start, p);
    if (first && *p == '"') ++p;
    first = false;
  }
}

void classify_value(const std::string& value, FileNameMapEntry* e) {
  const char* p = value.c_str();
  if (*p == '"') ++p;
  if (*p == '&') {
    e->kind = kMapDataIndex;
    std::string rest(p + 1);
    size_t amp = rest.find('&');
    // &data&index gives data and index; without a second ampersand names[1] stays empty.
    e->names[0] = rest.substr(0, amp);
    if (amp != std::string::npos) e->names[1] = rest.substr(amp + 1);
  } else if (is_command_mark(*p)) {
    e->kind = kMapThreeNames;
    parse_commands(p, e);
  } else {
    e->kind = kMapName;
    e->names[0] = value;
    e->search_list = value.find(';') != std::string::npos;
  }
}

std::string with_remainder(const std::string& name, const std::string& remainder) {
  return remainder.empty() ? name : name + "\\" + remainder;
}

// The built-in entry (standard input, output, error) that `key` names
// without regard to case, or null.
const FileNameMapEntry* built_in_entry(const FileNameMapTable& table, const std::string& key) {
  static const char* const kLowerNames[] = {"stdin", "stdout", "stderr", "err:"};
  static const char* const kUpperNames[] = {":CI:", ":CO:", ":CE:", "ERR:"};
  // Table lookups respect case, so the key is turned into the spelling stored there: StdOut is
  // looked up as stdout, :ci: as :CI:.
  const std::string lower = lower_ascii(key), upper = upper_ascii(key);
  for (const char* n : kLowerNames)
    if (lower == n) return table.find(lower);
  for (const char* n : kUpperNames)
    if (upper == n) return table.find(upper);
  return nullptr;
}

}  // namespace

uint16_t FileNameMapTable::hash(const std::string& key) {
  uint32_t h = 0;
  for (char c : key) h = 3 * h + static_cast<unsigned char>(key_char(c));
  return static_cast<uint16_t>(h & 0x7FFF);
}

FileNameMapTable::FileNameMapTable(const std::vector<std::string>& environment) {
  std::vector<FileNameMapEntry> entries;
  static const struct {
    const char* key;
    int kind;
  } kBuiltIn[kBuiltInNames] = {
      {"stdin", kMapStdin},   {":CI:", kMapStdin},  {"stdout", kMapStdout}, {":CO:", kMapStdout},
      {"stderr", kMapStderr}, {":CE:", kMapStderr}, {"ERR:", kMapStderr},   {"err:", kMapStderr},
  };
  // The device names go in first, so they win over a variable that gives the same key: equal keys
  // share one probe chain and the search stops at the earliest.
  for (const auto& b : kBuiltIn) {
    FileNameMapEntry e;
    e.key = b.key;
    e.kind = b.kind;
    entries.push_back(e);
  }
  for (const std::string& var : environment) {
    // Searching from position 1 leaves a leading equals sign in the name, as in the drive entries
    // of Windows. A variable with an empty value is skipped like one not set.
    size_t eq = var.find('=', 1);
    if (eq == std::string::npos || eq + 1 == var.size()) continue;
    FileNameMapEntry e;
    if (!key_of_variable(var.substr(0, eq), &e.key)) continue;
    classify_value(var.substr(eq + 1), &e);
    entries.push_back(std::move(e));
  }
  size_t n = entries.size();
  // The table must keep free slots or probing would not end: 8 entries get 8 + 2 + 5 = 15 slots.
  slots_.resize(n + n / 3 + 5);
  for (FileNameMapEntry& e : entries) insert(std::move(e));
}

void FileNameMapTable::insert(FileNameMapEntry entry) {
  entry.hash = hash(entry.key);
  size_t i = entry.hash % slots_.size();
  while (slots_[i].hash != kEmpty) i = (i + 1) % slots_.size();
  slots_[i] = std::move(entry);
}

const FileNameMapEntry* FileNameMapTable::find(const std::string& key) const {
  uint16_t h = hash(key);
  for (size_t i = h % slots_.size(); slots_[i].hash != kEmpty; i = (i + 1) % slots_.size())
    if (slots_[i].hash == h && keys_equal(slots_[i].key, key)) return &slots_[i];
  return nullptr;
}

int map_file_name(const FileNameMapTable& table, const std::string& name_in, bool try_variables,
                  bool no_search, MappedFileName* out) {
  *out = MappedFileName();
  bool variable_form = !name_in.empty() && name_in[0] == '$';
  std::string name = variable_form ? name_in.substr(1) : name_in;
  size_t sep = name.find_first_of("\\/");
  // data\in.dat splits into the key data and the remainder in.dat; without a separator the whole
  // name is the key.
  std::string key = name.substr(0, sep);
  std::string remainder = sep == std::string::npos ? std::string() : name.substr(sep + 1);
  if (case_sensitivity()) key = upper_ascii(key);

  const FileNameMapEntry* e = table.find(key);
  // The built-in device names match in any case: the key is upper-cased
  // while case_sensitivity is TRUE, and "stdout" must stay standard output
  // rather than become a disk file of that name.
  if (!e) e = built_in_entry(table, key);
  if (e) {
    if (variable_form && e->kind == kMapUnchanged) return out->kind = kMapUnresolvable;
    out->kind = e->kind;
    for (int i = 0; i < 3; ++i) out->names[i] = e->names[i];
    if (e->kind == kMapName) {
      out->search_list = e->search_list;
      out->names[0] = e->search_list ? search_list(remainder, e->names[0], no_search)
                                     : with_remainder(e->names[0], remainder);
    } else if (e->kind == kMapDataIndex) {
      out->names[0] = with_remainder(e->names[0], remainder);
      out->names[1] = with_remainder(e->names[1], remainder);
    }
    return out->kind;
  }

  // A COBDIR or COBHELP variable with a value is a table entry and was answered above, so these
  // defaults serve when the table has none.
  if (key == "COBDIR" || key == "COBHELP") {
    std::string dir = runtime_directory();
    if (key == "COBHELP") dir += "help";
    out->kind = kMapName;
    out->names[0] = remainder.empty() ? dir : join_directory(dir, remainder);
    return out->kind;
  }

  if (try_variables || variable_form) {
    const char* value = lookup_variable(key.c_str());
    if (value && *value) {
      out->kind = kMapName;
      out->search_list = std::strchr(value, ';') != nullptr;
      out->names[0] =
          remainder.empty() ? std::string(value) : search_list(remainder, value, no_search);
      return out->kind;
    }
  }

  // A name written with $ does not fall back to a file of that name.
  if (variable_form) return out->kind = kMapUnresolvable;
  out->names[0] = name;
  const char* data = lookup_variable("COBDATA");
  if (data && *data) {
    std::string found = search_list(name, data, no_search);
    // The name coming back unchanged counts as not found, and the result is then the plain name.
    if (found != name) {
      out->kind = kMapDataDirectory;
      out->names[0] = found;
      return out->kind;
    }
  }
  return out->kind = kMapUnchanged;
}

int map_file_name(const std::string& name, bool try_variables, bool no_search,
                  MappedFileName* out) {
  // Built at the first call and kept, so a variable changed later does not alter the table's
  // entries.
  static std::unique_ptr<FileNameMapTable> table;
  if (!table) {
    try {
      table = std::make_unique<FileNameMapTable>(current_environment_upper());
    } catch (const std::bad_alloc&) {
      raise_error(kErrorNoMemory);
    }
  }
  return map_file_name(*table, name, try_variables, no_search, out);
}

}  // namespace qx::rt
