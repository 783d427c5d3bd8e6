/*
 * Looks up numbered message texts in text files, fills in their inserts and copies the result to
 * the caller's buffer. The entry routine first tries the path remembered for the current
 * directory, base and extension, and searches the directories when that file cannot be read.
 * Parsed files are cached by path with raw texts, which are expanded anew at each call. Both
 * caches are static and unlocked, and a pointer from message_file should be used up before the
 * next call to it.
 */
#include "library/nls_message.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/file_system.h"
#include "platform/handle.h"
#include "platform/input_file.h"
#include "platform/process.h"
#include "runtime/big_endian.h"
#include "runtime/runtime_directory.h"

namespace qx::lib {

namespace {

constexpr size_t kMaxInsert = 80;

// Reads a fixed-width field that ends at a NUL, at the first space or after length characters; a
// null field gives empty text.
std::string field_text(const char* field, size_t length) {
  std::string out;
  for (size_t i = 0; field && i < length && field[i] && field[i] != ' '; ++i) out.push_back(field[i]);
  return out;
}

// Stops at a NUL or after kMaxInsert characters, then drops the trailing padding; inner spaces
// stay.
std::string insert_text(const char* insert) {
  std::string out;
  for (size_t i = 0; insert && i < kMaxInsert && insert[i]; ++i) out.push_back(insert[i]);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A message file as read: the raw text of each message by set and number
// (the first line of a number counts), and what the file was when read.
struct MessageFile {
  uint64_t size = 0;
  platform::DateTime modified;
  std::unordered_map<uint32_t, std::string> texts;
};

// Set 2, number 5 has the key 0x00020005.
uint32_t message_key(uint32_t set, uint32_t number) { return set << 16 | (number & 0xFFFF); }

bool same_time(const platform::DateTime& a, const platform::DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

std::string expand(const std::string& raw, const char* const* inserts, uint16_t count) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // The escape takes the next character with it, so "\%1" gives a literal "%1". A backslash at
    // the very end of the text is kept as it is.
    if (c == '\\' && i + 1 < raw.size()) {
      char n = raw[++i];
      out.push_back(n == 'n' ? '\n' : n == 't' ? '\t' : n);
    } else if (c == '%' && i + 1 < raw.size() && raw[i + 1] == '%') {
      out.push_back('%');
      ++i;
    } else if (c == '%' && i + 1 < raw.size() && raw[i + 1] >= '1' && raw[i + 1] <= '9') {
      // "50%% of %1" with the insert "disk  " becomes "50% of disk". A reference beyond the insert
      // count adds nothing, and inserted text is not scanned again, so percent signs in it stay.
      uint16_t index = static_cast<uint16_t>(raw[++i] - '1');
      if (inserts && index < count) out += insert_text(inserts[index]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// A line's leading number, and where its text starts; false for a line
// that is not a message.
bool parse_number(const std::string& line, uint32_t* number, size_t* text) {
  size_t i = 0;
  uint32_t n = 0;
  // The limit keeps n below 1000000, so it cannot overflow. Digits left over after it make the
  // separator test below fail, while 70000 parses and is then refused by the caller's 0xFFFF
  // limit.
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && n < 100000)
    n = n * 10 + static_cast<uint32_t>(line[i++] - '0');
  // A number that ends its line is accepted and gives a message with empty text.
  if (i == 0 || (i < line.size() && line[i] != ' ' && line[i] != '\t')) return false;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  *number = n;
  *text = i;
  return true;
}

}  // namespace

namespace {

// Appends to *content, which therefore has to start empty; after a read error it may hold part of
// the file.
bool read_whole_file(const std::string& path, std::string* content) {
  platform::InputFileGuard file;
  if (platform::open_input_file(path, file.out()) != platform::kOk) return false;
  char block[8192];
  for (;;) {
    size_t got = 0;
    if (platform::read_some(file.get(), block, sizeof block, &got) != platform::kOk) return false;
    if (got == 0) return true;
    content->append(block, got);
  }
}

void parse_message_file(const std::string& content, MessageFile* file) {
  // Messages ahead of the first "$set" line belong to set 1.
  uint32_t current_set = 1;
  size_t at = 0;
  while (at < content.size()) {
    size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.compare(0, 4, "$set") == 0) {
      // Leading blanks are skipped and parsing stops at the first non-digit, so "$set 3 errors"
      // selects set 3; a line without a number selects set 0.
      current_set = static_cast<uint32_t>(std::strtoul(line.c_str() + 4, nullptr, 10));
      continue;
    }
    uint32_t n;
    size_t start;
    if (parse_number(line, &n, &start) && n <= 0xFFFF)
      file->texts.emplace(message_key(current_set, n), line.substr(start));
  }
}

// The message files read so far, by path. A file is read again when its
// size or time has changed since.
const MessageFile* message_file(const std::string& path) {
  static std::unordered_map<std::string, MessageFile> files;
  platform::FileDetails details;
  // A file that has gone gives null even when its texts are still cached, which makes
  // CBL_NLS_GET_MSG search again.
  if (platform::file_details(path, &details) != platform::kOk) return nullptr;
  auto found = files.find(path);
  if (found != files.end() && found->second.size == details.size &&
      same_time(found->second.modified, details.modified))
    return &found->second;
  std::string content;
  if (!read_whole_file(path, &content)) return nullptr;
  MessageFile file;
  // These details were taken before the read, so a change made during it can still be noticed at
  // the next call.
  file.size = details.size;
  file.modified = details.modified;
  parse_message_file(content, &file);
  return &(files[path] = std::move(file));
}

}  // namespace

int32_t read_nls_message(const std::string& path, uint16_t set, uint16_t number,
                         const char* const* inserts, uint16_t insert_count, std::string* text) {
  const MessageFile* file = message_file(path);
  if (!file) return kNlsNoFile;
  auto found = file->texts.find(message_key(set, number));
  if (found == file->texts.end()) return kNlsNoMessage;
  *text = expand(found->second, inserts, insert_count);
  return kNlsFound;
}

std::string find_nls_message_file(const char* base, const char* extension) {
  std::string name = field_text(base, 8);
  std::string ext = field_text(extension, 4);
  // The four-character field has room for the dot, so ".msg" and "msg" name the same file.
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (name.empty()) return std::string();
  std::string file = ext.empty() ? name : name + "." + ext;
  // The bare name is tried first, which means the current directory.
  if (platform::is_existing_file(file)) return file;
  std::string exe = platform::executable_path();
  size_t sep = exe.find_last_of("\\/");
  if (sep != std::string::npos) {
    // Beside the program, or where an installed tree keeps its data.
    std::string program_dir = exe.substr(0, sep + 1);
    for (const char* dir : {"", "../share/qx/"}) {
      std::string candidate = program_dir + dir + file;
      if (platform::is_existing_file(candidate)) return candidate;
    }
  }
  return rt::find_in_runtime_directories(file);
}

}  // namespace qx::lib

extern "C" int32_t CBL_NLS_GET_MSG(const char* base, const char* extension,
                                   qx::lib::NlsMessageControl* control, char* buffer,
                                   const char* const* inserts) {
  using namespace qx;
  if (!control) return lib::kNlsNoMessage;
  // Cleared before anything can fail, so the error returns below leave a length of 0.
  qx::store_be16(control->returned_length, 0);
  // Where a base name's file was found from a directory is kept; it is
  // searched for again when that file can no longer be read.
  static std::unordered_map<std::string, std::string> found_files;
  std::string key;
  // The directory is part of the key because a path found by its bare name is relative and would
  // mean another file after a directory change.
  platform::current_directory(&key);
  key += '|' + lib::field_text(base, 8) + '|' + lib::field_text(extension, 4);
  std::string text;
  auto look_up = [&](const std::string& path) {
    return lib::read_nls_message(path, qx::load_be16(control->set),
                                 qx::load_be16(control->number), inserts,
                                 qx::load_be16(control->insert_count), &text);
  };
  auto known = found_files.find(key);
  // An unknown key starts as kNlsNoFile and so falls into the search. kNlsNoMessage from a
  // readable file is final and starts no search.
  int32_t result = known != found_files.end() ? look_up(known->second) : lib::kNlsNoFile;
  if (result == lib::kNlsNoFile) {
    std::string path = lib::find_nls_message_file(base, extension);
    if (path.empty()) return lib::kNlsNoFile;
    found_files[key] = path;
    result = look_up(path);
  }
  if (result != lib::kNlsFound) return result;
  // The length field has 16 bits, so n always fits returned_length. A 100-character text with a
  // buffer length of 60 copies 60 characters, reports 60 and returns kNlsTruncated; no NUL is
  // added. With a null buffer the length and result are the same.
  size_t room = qx::load_be16(control->buffer_length);
  size_t n = text.size() < room ? text.size() : room;
  if (buffer) std::memcpy(buffer, text.data(), n);
  qx::store_be16(control->returned_length, static_cast<uint16_t>(n));
  return n < text.size() ? lib::kNlsTruncated : lib::kNlsFound;
}
