/*
 * Turns the name in an FCD into the data and index names that the open, close and delete code
 * works with. resolve_name copies the FCD name into a blank-padded buffer and passes it by name to
 * XFHNAME, which runs map_name on it. That step strips a bracketed option word, expands variables
 * and may alter the FCD, and CBL_RESNAME then resolves what is left in the buffer. The results
 * land in the call's name fields, so this has to run before open_file or delete_file reads them.
 */
#include "filehandler/module/names.h"

#include <cctype>
#include <cstring>

#include "filehandler/module/module_state.h"
#include "library/resname.h"
#include "runtime/big_endian.h"
#include "runtime/call_by_name.h"
#include "runtime/environment.h"
#include "runtime/program_table.h"
#include "runtime/switches.h"

namespace qx::fh::module {

namespace {

std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// A number of the EXTFHBUF word: missing or not numeric gives 1.
uint8_t word_number(const std::string& text) {
  if (text.empty()) return 1;
  unsigned v = 0;
  for (char ch : text) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) return 1;
    v = v * 10 + static_cast<unsigned>(ch - '0');
    // Clamping inside the loop keeps long digit strings from overflowing: "300" goes 3, 30, 300
    // and is held at 255, while "12A" gives 1.
    if (v > 255) v = 255;
  }
  return static_cast<uint8_t>(v);
}

// Applies an option word; false when the word is not one.
bool apply_option_word(Fcd& fcd, const std::string& text) {
  std::string word = upper(text);
  std::string first = word.substr(0, word.find(' '));
  // PRINTER counts only when it stands alone; with anything after it the word is no option and
  // falls through to false.
  if (first == "PRINTER" && word == first) {
    if (!(fcd.close_options & kCloseExternal)) fcd.organisation = kRecordSequential;
    if (!(fcd.file_options & kFileTextLines)) {
      if (fcd.record_options & kRecordEbcdic)
        fcd.record_options |= kRecordCodeSet;
      else
        fcd.file_options |= kFileTextLines;
    }
    return true;
  }
  if (word == "RLIO") return fcd.file_format = kFormatRlio, true;
  if (word == "BTRIEVE" || word == "BTRIEVEA") return fcd.file_format = kFormatBtrieveA, true;
  if (word == "BTRIEVEN") return fcd.file_format = kFormatBtrieveB, true;
  if (word == "MULTI-REEL") return fcd.file_options |= kFileMultipleUnit, true;
  if (word == "CST") return fcd.file_format = kFormatCustom, true;
  if (first == "EXTFHBUF") {
    std::string rest = word.size() > first.size() ? word.substr(first.size() + 1) : "";
    std::string n = rest.substr(0, rest.find(' '));
    std::string m = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    // Values already set in the FCD win over the word. With both fields zero, "EXTFHBUF 8" sets
    // index_cache to 8 and node_caches to 1, because the second number is missing.
    if (fcd.index_cache == 0) fcd.index_cache = word_number(n);
    if (fcd.node_caches == 0) fcd.node_caches = word_number(m);
    return true;
  }
  return false;
}

// Step a: "$NAME" up to the first separator or space becomes the variable's
// value up to its first semicolon.
bool expand_dollar(std::string& name) {
  // With DATA set to "/a;/b", "$DATA/cust.dat" becomes "/a/cust.dat". An unset or empty variable
  // leaves the name as it is and still counts as success; false means only that the result would
  // not fit the buffer.
  if (name.empty() || name[0] != '$') return true;
  size_t end = name.find_first_of("\\/ ", 1);
  if (end == std::string::npos) end = name.size();
  std::string variable = name.substr(1, end - 1);
  const char* value = variable.empty() ? nullptr : rt::lookup_variable(variable.c_str());
  if (!value || !*value) return true;
  std::string first(value);
  first = first.substr(0, first.find(';'));
  name = first + name.substr(end);
  return name.size() < kNameBuffer;
}

}  // namespace

Status map_name(Fcd& fcd, uint16_t op, char* buffer, uint8_t* length) {
  // The name is the buffer's text up to its first space, unless an option
  // word in brackets follows it (the word may hold spaces).
  std::string text(buffer, kNameBuffer);
  size_t space = text.find(' ');
  std::string name = text.substr(0, space);
  std::string word;
  bool has_word = false;
  size_t open = name.find_first_of("[(");
  // A bracket in first place is part of the name, since no name would be left before it, and so is
  // a bracket that is never closed.
  if (open != std::string::npos && open > 0) {
    char close = name[open] == '[' ? ']' : ')';
    size_t end = text.find(close, open);
    if (end != std::string::npos) {
      word = text.substr(open + 1, end - open - 1);
      name = text.substr(0, open);
      has_word = true;
      if (!apply_option_word(fcd, word)) {
        name = text.substr(0, end + 1);  // not an option: the whole text is the name
      }
    }
  }
  if (!expand_dollar(name)) return st9(4);
  // This lookup takes the whole name, after any dollar expansion, as a variable. Its value
  // replaces the name in full, is not cut at a semicolon and is not looked up again.
  if (!(fcd.error_options & kErrorNoNameVariable) && !name.empty()) {
    if (const char* value = rt::lookup_variable(name.c_str())) {
      std::string v(value);
      if (v.size() >= kNameBuffer) return st9(4);
      name = v;
    }
  }
  if (rt::switch_bit('B', 0)) fcd.lock_mode |= kLockSkipLocked;
  uint8_t second = static_cast<uint8_t>(op);
  bool input = (op >> 8) == 0xFA && (second == 0x00 || second == 0x04 || second == 0x08);
  if (rt::switch_bit('B', 1) && input) fcd.file_options |= kFileEnvironmentLock;
  (void)has_word;
  // At most 255 characters pass, so the length fits its single byte and the buffer keeps at least
  // one trailing space.
  if (name.size() >= kNameBuffer) return st9(4);
  std::memset(buffer, ' ', kNameBuffer);
  std::memcpy(buffer, name.data(), name.size());
  *length = static_cast<uint8_t>(name.size());
  return kOk;
}

bool is_null_device(const std::string& name) {
  std::string n = upper(name);
  // "C:\NUL:" loses its last colon and matches through the backslash before NUL; "ANNUL" fails
  // because the character before its NUL is a letter.
  if (!n.empty() && n.back() == ':') n.pop_back();
  if (n.size() < 3 || n.compare(n.size() - 3, 3, "NUL") != 0) return false;
  if (n.size() == 3) return true;
  char before = n[n.size() - 4];
  return before == '\\' || before == '/' || before == ':';
}

Status resolve_name(Call& c) {
  ModuleArea& m = module_area();
  Fcd& f = c.fcd;
  if (m.file_external) *m.file_external = (f.close_options & kCloseExternal) ? 2 : 0;
  char buffer[kNameBuffer];
  std::memset(buffer, ' ', sizeof buffer);
  if (f.file_name) {
    uint32_t length = load_be16(f.name_length);
    // The cap leaves the last byte of the buffer blank, so map_name finds a space that ends the
    // name.
    if (length > 255) length = 255;
    for (uint32_t i = 0; i < length && f.file_name[i] != '\0'; ++i) buffer[i] = f.file_name[i];
  }
  uint8_t length = 0;
  if (!m.xfhname_missing) {
    // The code is split high byte first, the order in which XFHNAME puts it together again.
    uint8_t op[2] = {static_cast<uint8_t>(c.request.code >> 8),
                     static_cast<uint8_t>(c.request.code)};
    void* params[4] = {&f, op, buffer, &length};
    int error = 0;
    int32_t rc = rt::call_program_if_found("XFHNAME", 4, params, &error);
    // One failed call switches the mapping off until the module area is reset; names then go to
    // CBL_RESNAME unmapped.
    if (error != 0) m.xfhname_missing = true;
    else if (rc != 0) return static_cast<Status>(rc);
  }
  // The organisation is tested only after XFHNAME has run, because a PRINTER word can change it.
  bool pair = f.organisation == kIndexed || f.organisation == kOrganisationFromFile;
  uint8_t flags = pair ? ((f.text_options & 0x04) ? 2 : 1) : 0;
  if (f.file_options & kFileMapFlag128) flags |= 128;
  uint8_t second = static_cast<uint8_t>(c.request.code);
  uint8_t mode = second;
  if (c.request.operation == Operation::kOpen) {
    if (c.request.open_mode == kOpenInput) mode = 0;
    else if (c.request.open_mode == kOpenOutput) mode = 1;
  }
  if (f.file_options & kFileOptional) mode |= 128;
  uint8_t device = 0, work[2] = {};
  char data[kNameBuffer + 8], index[kNameBuffer + 8];
  std::memset(data, ' ', sizeof data);
  std::memset(index, ' ', sizeof index);
  char name[kNameBuffer + 1];
  std::memcpy(name, buffer, kNameBuffer);
  // The extra byte ends the name with a space even if all 256 bytes of the buffer are in use.
  name[kNameBuffer] = ' ';
  int32_t rc = CBL_RESNAME(&flags, &mode, &device, name, data, index, work);
  if (rc != 0) return from_byte_stream(rc);
  // A data file and an index file cannot share one name, so equal results are refused before
  // anything is opened.
  if (pair && std::memcmp(data, index, kNameBuffer) == 0) return st9(4);
  auto cut = [](const char* s) {
    size_t n = 0;
    while (n < kNameBuffer && s[n] != ' ' && s[n] != '\0') ++n;
    return std::string(s, n);
  };
  c.name.data = cut(data);
  // An empty index name tells the close and delete code that there is no second file to remove.
  c.name.index = pair ? cut(index) : std::string();
  c.name.device = device;
  c.name.null_device = is_null_device(c.name.data);
  return kOk;
}

}  // namespace qx::fh::module

// XFHNAME: the name-mapping program, called by name with the FCD, the
// operation code, the 256-byte name buffer and the 1-byte length it returns.
extern "C" int32_t XFHNAME(int32_t count, void** params) {
  // Incomplete parameters return 0 with the buffer untouched, so resolve_name carries on with the
  // name it had.
  if (count < 4 || !params[0] || !params[1] || !params[2] || !params[3]) return 0;
  const uint8_t* op = static_cast<const uint8_t*>(params[1]);
  qx::fh::module::Status s = qx::fh::module::map_name(
      *static_cast<qx::fh::Fcd*>(params[0]), static_cast<uint16_t>(op[0] << 8 | op[1]),
      static_cast<char*>(params[2]), static_cast<uint8_t*>(params[3]));
  return s == qx::fh::module::kOk ? 0 : s;  // 0, or the status the operation takes
}

QX_BUILTIN_ENTRY("XFHNAME", XFHNAME, qx::rt::kEntryCode);
