// The functions of the command-line-interface service (CALL X"91") that
// reach files, directories, drives and the run unit's communication area,
// which the library provides to the service.
#include <cstring>
#include <iterator>
#include <string>

#include "library/drives_directories.h"
#include "library/file_details.h"
#include "library/shared_area.h"
#include "platform/file_system.h"
#include "runtime/cli_service.h"
#include "runtime/layer_services.h"
#include "runtime/registration.h"

namespace qx::lib {

namespace {

// Most functions here reduce a failure to 1, so the reason is lost; the directory and free-space
// functions pass on their routine's own result.
constexpr int32_t kOk = 0;
constexpr int32_t kFailed = 1;
constexpr size_t kCommonAreaSize = 80;

// A name as a length byte and text; the text ends at a space as well.
std::string counted_text(const uint8_t* block) {
  std::string name(reinterpret_cast<const char*>(block + 1), block[0]);
  // The length 2 is needed to keep the NUL in the set; a plain literal would end at the space. A
  // block with length 8 and "A.TXT" followed by three spaces gives "A.TXT".
  size_t end = name.find_first_of(std::string(" \0", 2));
  return end == std::string::npos ? name : name.substr(0, end);
}

int32_t common_area(uint8_t f, uint8_t* block) {
  auto* area = static_cast<uint8_t*>(shared_common_area());
  if (!area) return kFailed;
  switch (f) {
    case rt::kCliSetCommonByte: area[0] = block[0]; return kOk;
    case rt::kCliGetCommonByte: block[0] = area[0]; return kOk;
    // Both whole-area functions arrive here, with a length in block[0] and the bytes behind it.
    // Whatever is not the get is treated as a set, so another code routed here would overwrite the
    // area.
    default: {
      // At most 80 bytes are copied either way: a length of 200 copies 80. A get leaves block[0]
      // unchanged, so the caller is not told of the cut.
      size_t n = block[0] < kCommonAreaSize ? block[0] : kCommonAreaSize;
      if (f == rt::kCliGetCommonArea)
        std::memcpy(block + 1, area, n);
      else
        std::memcpy(area, block + 1, n);
      return kOk;
    }
  }
}

int32_t current_drive_function(uint8_t, uint8_t*, uint8_t* block) {
  return current_drive(block) == 0 ? kOk : kFailed;
}

int32_t set_drive_function(uint8_t, uint8_t*, uint8_t* block) {
  return set_drive(block[0]) == 0 ? kOk : kFailed;
}

int32_t current_directory_function(uint8_t, uint8_t*, uint8_t* block) {
  return current_directory_block(block, 256);
}

int32_t change_directory_function(uint8_t, uint8_t*, uint8_t* block) {
  return change_directory_block(block);
}

int32_t common_area_function(uint8_t f, uint8_t*, uint8_t* block) { return common_area(f, block); }

// The old name as a length byte and text, the new name behind it.
int32_t rename_function(uint8_t, uint8_t*, uint8_t* block) {
  std::string from = counted_text(block);
  // The position comes from the full length byte, even if the old name was cut at a space: with a
  // length of 12 the new name's length byte is block[13].
  std::string to = counted_text(block + 1 + block[0]);
  return platform::rename_file(from, to) == platform::kOk ? kOk : kFailed;
}

int32_t delete_function(uint8_t, uint8_t*, uint8_t* block) {
  std::string name = counted_text(block);
  // CBL_DELETE_FILE takes no length, so the name needs a terminator behind it.
  name.push_back(' ');
  return CBL_DELETE_FILE(name.c_str()) == 0 ? kOk : kFailed;
}

int32_t free_space_function(uint8_t, uint8_t*, uint8_t* block) { return free_space_block(block); }

// The four common-area codes share one handler, which tells them apart by its first argument; both
// rename codes do the same work.
constexpr rt::CliFunction kFileFunctions[] = {
    {rt::kCliCurrentDrive, current_drive_function, 1, true},
    {rt::kCliSetDrive, set_drive_function, 1, true},
    {rt::kCliCurrentDirectory, current_directory_function, 1, true},
    {rt::kCliChangeDirectory, change_directory_function, 1, true},
    {rt::kCliSetCommonByte, common_area_function, 1, true},
    {rt::kCliGetCommonByte, common_area_function, 1, true},
    {rt::kCliRenameFile, rename_function, 1, true},
    {rt::kCliDeleteFile, delete_function, 1, true},
    {rt::kCliGetCommonArea, common_area_function, 1, true},
    {rt::kCliSetCommonArea, common_area_function, 1, true},
    {rt::kCliFreeSpace, free_space_function, 1, true},
    {rt::kCliRenameFileToo, rename_function, 1, true},
};

void provide_cli_file_functions() {
  // The table has static storage, so it stays valid for as long as the service uses it.
  rt::layer_services().cli_file_functions = {kFileFunctions, std::size(kFileFunctions)};
}

QX_INITIALISER(provide_cli_file_functions, 1);

}  // namespace

}  // namespace qx::lib
