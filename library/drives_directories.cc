/*
 * Carries out drive, directory and disk-space requests by way of the platform layer, turning its
 * errors into the small result codes each caller expects. The block routines read their request
 * from the same bytes that later receive the answer, so they take what they need before storing.
 * The routines that take a name cut it at its first space or NUL and report failure as a 9/013
 * status.
 */
#include "library/drives_directories.h"

#include <cstring>
#include <new>
#include <string>

#include "library/file_name_check.h"
#include "library/os_error_map.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"

namespace qx::lib {

namespace {

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Folds ASCII letters only, without regard to the locale.
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

bool has_drive(const std::string& path) {
  return path.size() >= 2 && is_letter(path[0]) && path[1] == ':';
}

uint32_t clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

}  // namespace

int32_t current_drive(uint8_t* letter) {
  std::string path;
  // A path without a drive prefix counts as failure, and the letter is then left untouched.
  if (platform::current_directory(&path) != platform::kOk || !has_drive(path)) return -1;
  *letter = upper(static_cast<uint8_t>(path[0]));
  return 0;
}

int32_t set_drive(uint8_t letter) {
  if (!is_letter(letter)) return -1;
  std::string drive{static_cast<char>(letter), ':'};
  return platform::set_current_directory(drive) == platform::kOk ? 0 : -1;
}

int32_t current_directory_block(uint8_t* block, size_t capacity) {
  std::string path;
  if (platform::current_directory(&path) != platform::kOk) return 1;
  uint8_t drive = block[1];
  // The drive byte is compared before the path is copied over it. Only the drive of the current
  // directory can be asked for, in either case of letter.
  if (drive != ' ' && !(has_drive(path) && upper(drive) == upper(static_cast<uint8_t>(path[0]))))
    return 1;
  // 255 is the most the length byte can hold. Capacity 0 is tested first because capacity - 1
  // would wrap to a huge value.
  if (path.size() > 255 || capacity == 0 || path.size() > capacity - 1) return 1;
  block[0] = static_cast<uint8_t>(path.size());
  std::memcpy(block + 1, path.data(), path.size());
  return 0;
}

int32_t change_directory_block(const uint8_t* block) {
  // The length byte alone sets the extent, so spaces inside the path are kept, unlike in the
  // routines that take a name.
  std::string path(reinterpret_cast<const char*>(block + 1), block[0]);
  return platform::set_current_directory(path) == platform::kOk ? 0 : 1;
}

int32_t free_space_block(uint8_t* block) {
  std::string root;
  if (block[1] != ' ') {
    if (!is_letter(block[1])) return 3;
    // Built from byte 1 before the free-space figure is stored over bytes 0 to 3.
    root = {static_cast<char>(block[1]), ':', '\\'};
  }
  uint64_t free_bytes = 0, total_bytes = 0;
  if (platform::disk_space(root, &free_bytes, &total_bytes) != platform::kOk) return 3;
  // Clamping keeps a large figure from wrapping: 5 GiB free is stored as 0xFFFFFFFF, not as 1 GiB.
  qx::store_be32(block, clamp32(free_bytes));
  qx::store_be32(block + 4, clamp32(total_bytes));
  return 0;
}

int32_t make_directory(const char* name) {
  return platform::create_directory(name_field(name)) == platform::kOk ? 0 : status9(13);
}

int32_t remove_directory(const char* name) {
  return platform::remove_directory(name_field(name)) == platform::kOk ? 0 : status9(13);
}

int32_t change_directory(const char* name) {
  return platform::set_current_directory(name_field(name)) == platform::kOk ? 0 : status9(13);
}

int32_t current_directory_text(char* field, size_t length) {
  std::string path;
  try {
    if (platform::OsError err = platform::current_directory(&path)) return os_error_status(err);
  } catch (const std::bad_alloc&) {
    return status9(105);
  }
  // "C:\WORK" becomes "\WORK", five characters, so the field must have at least six bytes for the
  // text and its space.
  if (has_drive(path)) path.erase(0, 2);
  if (path.size() + 1 > length) return status9(188);
  std::memcpy(field, path.data(), path.size());
  field[path.size()] = ' ';
  return 0;
}

}  // namespace qx::lib
