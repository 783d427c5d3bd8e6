/*
 * Builds the file handler's settings from run-time tunables, environment variables and an INI
 * file. read_default_settings fills one shared Configuration with the parsed sections and the
 * defaults. settings_for then copies those defaults and lays the section named after the file over
 * the copy. It has to run after read_default_settings, because before that only the built-in
 * values are there.
 */
#include "filehandler/module/settings.h"

#include <cctype>
#include <map>

#include "filehandler/frontend/support_entries.h"
#include "filehandler/module/byte_file.h"
#include "runtime/big_endian.h"
#include "runtime/environment.h"
#include "runtime/tunables.h"

namespace qx::fh::module {

namespace {

using Section = std::map<std::string, std::string>;  // keyword -> value

struct Configuration {
  bool read = false;
  bool have_file = false;
  std::map<std::string, Section> sections;  // by upper-cased name
  FileSettings defaults;
};

Configuration& configuration() {
  // Allocated once and not deleted, so it can still be used while other static objects are being
  // destroyed at exit.
  static Configuration* c = new Configuration;
  return *c;
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 0x7F can have.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// A decimal number; false when the text is not one.
bool number(const std::string& text, uint64_t* out) {
  // Twelve digits at most keep the sum far below the limit of 64 bits. A sign or an inner space
  // makes the text no number.
  if (text.empty() || text.size() > 12) return false;
  uint64_t v = 0;
  for (char ch : text) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    v = v * 10 + static_cast<uint64_t>(ch - '0');
  }
  *out = v;
  return true;
}

// ON or OFF; anything else counts as not given.
bool on_off(const std::string& value, bool fallback) {
  std::string v = upper(trimmed(value));
  if (v == "ON") return true;
  if (v == "OFF") return false;
  return fallback;
}

uint32_t node_size(const std::string& value, uint32_t fallback) {
  uint64_t n = 0;
  if (!number(trimmed(value), &n)) return fallback;
  return n == 512 || n == 1024 || n == 4096 ? static_cast<uint32_t>(n) : fallback;
}

// Reads the INI text: "[section]" lines and "KEYWORD=value" lines; other
// lines, and keywords outside a section, are ignored.
void parse(const std::string& text, Configuration& c) {
  std::string section;
  bool in_section = false;
  size_t pos = 0;
  // The comparison includes the size itself, so one more empty line is handled at the end. `pos`
  // then becomes size + 1 and the loop stops.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = trimmed(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // A header without its bracket ends the current section, or its keywords would be added to
      // the section before it.
      if (close == std::string::npos) {
        in_section = false;
        continue;
      }
      section = upper(trimmed(line.substr(1, close - 1)));
      in_section = true;
      // Creates the section even if no keyword follows. A repeated header adds to the same
      // section, and the later value of a keyword wins.
      c.sections[section];
      continue;
    }
    size_t eq = line.find('=');
    if (!in_section || eq == std::string::npos) continue;
    std::string key = upper(trimmed(line.substr(0, eq)));
    // RUNITLOCKDETECT, the longest keyword in use, has exactly 15 characters.
    if (key.size() > 15) continue;
    c.sections[section][key] = trimmed(line.substr(eq + 1));
  }
}

bool read_file(const std::string& name, std::string* text) {
  ByteFile f;
  uint8_t device = 0;
  if (!succeeded(f.open(name, 1, 3, false, &device))) return false;
  uint64_t size = 0;
  // A file above 1 MiB counts as not readable, so the caller goes on as if there were no
  // configuration file.
  if (!succeeded(f.size(&size)) || size > (1u << 20)) return false;
  text->assign(static_cast<size_t>(size), '\0');
  return size == 0 || succeeded(f.read(0, static_cast<uint32_t>(size), &(*text)[0]));
}

// The value already in `out` is the fallback for each keyword, so missing or unusable entries keep
// what was inherited.
void apply_section(const Section& s, FileSettings& out) {
  auto given = [&](const char* key, std::string* value) {
    auto it = s.find(key);
    if (it == s.end()) return false;
    *value = it->second;
    return true;
  };
  std::string v;
  if (given("INDEXCACHE", &v)) out.index_cache = clamp_index_cache(v, out.index_cache);
  if (given("DATACACHE", &v)) out.data_cache = clamp_data_cache(v, out.data_cache);
  if (given("KEYCHECK", &v)) out.key_check = on_off(v, out.key_check);
  if (given("NODESIZE", &v)) out.node_size = node_size(v, out.node_size);
  if (given("FASTREAD", &v)) out.fast_read = on_off(v, out.fast_read);
  if (given("TRACE", &v)) out.trace = on_off(v, out.trace);
  if (given("RUNITLOCKDETECT", &v)) out.run_unit_lock_detect = on_off(v, out.run_unit_lock_detect);
}

// An unset variable and an empty one both give an empty string.
std::string variable(const char* name) {
  const char* v = rt::lookup_variable(name);
  return v ? std::string(v) : std::string();
}

bool run_time_key_check() {
  uint8_t type[4], length[4], value[4] = {};
  store_be32(type, rt::kTunableBoolean);
  store_be32(length, 4);
  // The key check stays on when the tunable cannot be read.
  if (qX_getrtsconf("isam_open_key_check", type, length, value) != 0) return true;
  return value[3] != 0;
}

}  // namespace

// Numbers are moved into the range 4113 to 65535: 100 gives 4113 and 70000 gives 65535. An empty
// value selects 16384, while text that is no number keeps the fallback.
uint32_t clamp_index_cache(const std::string& value, uint32_t fallback) {
  std::string v = trimmed(value);
  if (v.empty()) return 16384;
  uint64_t n = 0;
  if (!number(v, &n)) return fallback;
  if (n < 4113) return 4113;
  if (n > 65535) return 65535;
  return static_cast<uint32_t>(n);
}

// There is no lower bound here, and an empty value gives 0.
uint32_t clamp_data_cache(const std::string& value, uint32_t fallback) {
  std::string v = trimmed(value);
  if (v.empty()) return 0;
  uint64_t n = 0;
  if (!number(v, &n)) return fallback;
  return n > 32768 ? 32768 : static_cast<uint32_t>(n);
}

// The reference stays good after read_default_settings and reset_settings, since both assign to
// the same object, but the values behind it change.
FileSettings& default_settings() { return configuration().defaults; }

void read_default_settings(bool no_configuration, bool fcd_trace) {
  Configuration& c = configuration();
  // Starting afresh drops the sections and defaults of an earlier call.
  c = Configuration();
  c.read = true;
  FileSettings& d = c.defaults;
  uint8_t block[2] = {0, 0};
  qX_GETIXBLKSZ(block);
  uint32_t run_time_node = load_be16(block);
  // A run-time block size other than these three is replaced by 1024.
  d.node_size = run_time_node == 512 || run_time_node == 1024 || run_time_node == 4096
                    ? run_time_node
                    : 1024;
  // Set before the configuration file is read, so KEYCHECK in the default section can override it.
  d.key_check = run_time_key_check();
  if (!no_configuration) {
    d.trace = !trimmed(variable("XFHTRACE")).empty() || fcd_trace;
    std::string name = variable("EXTFH");
    if (trimmed(name).empty()) name = "extfh.cfg";
    std::string text;
    if (read_file(trimmed(name), &text)) {
      c.have_file = true;
      parse(text, c);
    }
  }
  // The two buffer variables count only when no configuration file was read. A file without a
  // default section still shuts them out.
  if (c.have_file) {
    auto it = c.sections.find("XFH-DEFAULT");
    if (it != c.sections.end()) apply_section(it->second, d);
  } else {
    std::string buf = variable("EXTFHBUF");
    if (!buf.empty()) d.index_cache = clamp_index_cache(buf, d.index_cache);
    std::string data = variable("IDXDATBUF");
    if (!data.empty()) d.data_cache = clamp_data_cache(data, d.data_cache);
  }
}

FileSettings settings_for(const std::string& resolved_name) {
  Configuration& c = configuration();
  FileSettings s = c.defaults;
  auto it = c.sections.find(upper(resolved_name));
  // The default section is already part of the copied defaults, so a data file of that name does
  // not get it applied a second time.
  if (it != c.sections.end() && it->first != "XFH-DEFAULT") apply_section(it->second, s);
  return s;
}

void reset_settings() { configuration() = Configuration(); }

}  // namespace qx::fh::module
