/*
 * Looks up a file's size and time stamp, and deletes files by name. The lookup trims and maps the
 * name, finds its directory entry, and then asks for the file's details to tell a regular file
 * from anything else. Size and time come from the directory entry, the kind mainly from the
 * details.
 */
#include "library/file_details.h"

#include <string>

#include "library/file_name_check.h"
#include "library/os_error_map.h"
#include "platform/directory.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"
#include "runtime/file_name_map.h"

namespace qx::lib {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "X:", "X:\" or a lone separator.
bool is_root(const std::string& name) {
  // The caller strips trailing separators first, so "C:\" normally arrives as "C:", while a lone
  // "\" is kept; a mapped name may still end in a separator.
  if (name.size() == 1) return is_separator(name[0]);
  if (name.size() >= 2 && is_letter(name[0]) && name[1] == ':')
    return name.size() == 2 || (name.size() == 3 && is_separator(name[2]));
  return false;
}

}  // namespace

}  // namespace qx::lib

using namespace qx::lib;

extern "C" int32_t CBL_CHECK_FILE_EXIST(const char* text, FileDetailsRecord* details) {
  std::string name = name_field(text);
  while (name.size() > 1 && is_separator(name.back())) name.pop_back();
  // The limit applies to the trimmed name before mapping, not to the name the mapping yields.
  if (name.size() > 260) return status9(188);

  qx::rt::MappedFileName m;
  int kind = qx::rt::map_file_name(name, false, false, &m);
  if (kind == qx::rt::kMapUnresolvable) return status9(13);
  // These two kinds put the name to use in names[0]. An unchanged name goes on as it is, and other
  // kinds are refused with 9/004.
  if (kind == qx::rt::kMapName || kind == qx::rt::kMapDataDirectory)
    name = m.names[0];
  else if (kind != qx::rt::kMapUnchanged)
    return status9(4);
  // Library members never occur here (library_member.h), so the size and
  // time always come from the file itself.

  platform::DirectoryEntry entry;
  platform::SearchHandle search = platform::kNoSearch;
  platform::OsError err = platform::find_first(name, &search, &entry);
  if (err != platform::kOk) {
    platform::FileDetails d;
    // A root has no directory entry of its own, so the search can fail although the root exists;
    // it is then reported as a directory rather than as missing.
    if (is_root(name) && platform::file_details(name, &d) == platform::kOk &&
        d.kind == platform::FileKind::kDirectory)
      return -1;
    return os_error_status(err);
  }
  platform::find_close(search);
  platform::FileDetails d;
  // When the details cannot be read, the directory bit of the entry found decides alone.
  bool regular = platform::file_details(name, &d) == platform::kOk
                     ? d.kind == platform::FileKind::kRegular
                     : (entry.attributes & platform::kAttributeDirectory) == 0;
  if (!regular || (entry.attributes & platform::kAttributeDirectory)) return -1;

  // Filled locally and copied at the end, so the caller's record changes only on success.
  FileDetailsRecord r;
  // Just the low 32 bits are kept: a file of 5 GiB is reported as 1073741824 bytes.
  qx::store_be64(r.size, entry.size & 0xFFFFFFFFu);
  r.day = static_cast<uint8_t>(entry.modified.day);
  r.month = static_cast<uint8_t>(entry.modified.month);
  qx::store_be16(r.year, static_cast<uint16_t>(entry.modified.year));
  r.hours = static_cast<uint8_t>(entry.modified.hour);
  r.minutes = static_cast<uint8_t>(entry.modified.minute);
  r.seconds = static_cast<uint8_t>(entry.modified.second);
  r.hundredths = 0;
  *details = r;
  return 0;
}

extern "C" int32_t CBL_DELETE_FILE(const char* text) {
  // Success passes through the same error mapping as failure.
  return os_error_status(platform::delete_file(name_field(text)));
}
