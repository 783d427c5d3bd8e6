/*
 * Serves command-line-interface functions by number: one switch decodes the parameter block and
 * passes the work to the library or platform layer. Rename and delete take their names from the
 * block as a length byte and text, while function 23 is handed a whole FCD and is the one that
 * writes the result area. A number outside the switch gives kCliNotHandled, which a caller can
 * tell from a failure.
 */
#include "runtime/cli_file_functions.h"

#include <cstring>
#include <string>

#include "filehandler/fcd.h"
#include "library/drives_directories.h"
#include "library/file_details.h"
#include "library/shared_area.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"

namespace qx::rt {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = 1;
constexpr size_t kCommonAreaSize = 80;

// A name as a length byte and text; the text ends at a space as well.
std::string counted_text(const uint8_t* block) {
  std::string name(reinterpret_cast<const char*>(block + 1), block[0]);
  // The explicit length 2 keeps the NUL in the set; built from the literal alone, the string would
  // end before it and only spaces would cut the name.
  size_t end = name.find_first_of(std::string(" \0", 2));
  return end == std::string::npos ? name : name.substr(0, end);
}

// Date, time and size of the open file of an FCD, as DOS words and 4 bytes.
int32_t file_date_time(uint8_t* block, uint8_t* result) {
  const fh::Fcd& fcd = *reinterpret_cast<const fh::Fcd*>(block);
  platform::FileDetails details;
  if ((fcd.handler_flags & fh::kHandlerMember) ||
      platform::file_details(fh::fcd_file_name(fcd), &details) != platform::kOk ||
      details.kind != platform::FileKind::kRegular) {
    result[0] = 1;
    return kFailed;
  }
  const platform::DateTime& t = details.modified;
  // Seven bits hold years counted from 1980: 2000 gives 20, and earlier years are stored as 0.
  int year = t.year < 1980 ? 0 : t.year - 1980;
  store_be16(result, static_cast<uint16_t>(year << 9 | t.month << 5 | t.day));
  // Seconds are halved to fit five bits: 13:45:31 gives 13, 45 and 15, packed as 0x6DAF.
  store_be16(result + 2, static_cast<uint16_t>(t.hour << 11 | t.minute << 5 | t.second / 2));
  store_be32(result + 4, static_cast<uint32_t>(details.size));
  return kOk;
}

int32_t common_area(uint8_t f, uint8_t* block) {
  auto* area = static_cast<uint8_t*>(lib::shared_common_area());
  if (!area) return kFailed;
  switch (f) {
    case 9: area[0] = block[0]; return kOk;
    case 10: block[0] = area[0]; return kOk;
    default: {
      // A length byte of 100 is cut to 80, in both directions.
      size_t n = block[0] < kCommonAreaSize ? block[0] : kCommonAreaSize;
      if (f == 24)
        std::memcpy(block + 1, area, n);
      else
        std::memcpy(area, block + 1, n);
      return kOk;
    }
  }
}

}  // namespace

int32_t cli_file_function(uint8_t f, uint8_t* block, uint8_t* result) {
  switch (f) {
    case 5: {
      int32_t rc = lib::current_drive(block);
      return rc == 0 ? kOk : kFailed;
    }
    case 6:
      return lib::set_drive(block[0]) == 0 ? kOk : kFailed;
    case 7:
      return lib::current_directory_block(block, 256);
    case 8:
      return lib::change_directory_block(block);
    case 9:
    case 10:
    case 24:
    case 25:
      return common_area(f, block);
    case 17:
    case 58: {
      // The old name as a length byte and text, the new name behind it.
      std::string from = counted_text(block);
      // The second name starts after the full counted length, not where a space cut the first:
      // with a length byte of 8 it starts at offset 9.
      std::string to = counted_text(block + 1 + block[0]);
      return platform::rename_file(from, to) == platform::kOk ? kOk : kFailed;
    }
    case 18: {
      std::string name = counted_text(block);
      name.push_back(' ');
      return CBL_DELETE_FILE(name.c_str()) == 0 ? kOk : kFailed;
    }
    case 23:
      return file_date_time(block, result);
    case 26:
      return lib::free_space_block(block);
    default:
      return kCliNotHandled;
  }
}

}  // namespace qx::rt
