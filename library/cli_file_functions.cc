// The functions of the command-line-interface service (CALL X"91") that
// reach files, directories, drives and the run unit's communication area,
// which the library provides to the service.
#include <cstring>
#include <string>

#include "library/drives_directories.h"
#include "library/file_details.h"
#include "library/shared_area.h"
#include "platform/file_system.h"
#include "runtime/layer_services.h"
#include "runtime/registration.h"

namespace qx::lib {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = 1;
constexpr size_t kCommonAreaSize = 80;

// A name as a length byte and text; the text ends at a space as well.
std::string counted_text(const uint8_t* block) {
  std::string name(reinterpret_cast<const char*>(block + 1), block[0]);
  size_t end = name.find_first_of(std::string(" \0", 2));
  return end == std::string::npos ? name : name.substr(0, end);
}

int32_t common_area(uint8_t f, uint8_t* block) {
  auto* area = static_cast<uint8_t*>(shared_common_area());
  if (!area) return kFailed;
  switch (f) {
    case 9: area[0] = block[0]; return kOk;
    case 10: block[0] = area[0]; return kOk;
    default: {
      size_t n = block[0] < kCommonAreaSize ? block[0] : kCommonAreaSize;
      if (f == 24)
        std::memcpy(block + 1, area, n);
      else
        std::memcpy(area, block + 1, n);
      return kOk;
    }
  }
}

int32_t cli_file_function(uint8_t f, uint8_t* block, uint8_t*) {
  switch (f) {
    case 5: {
      int32_t rc = current_drive(block);
      return rc == 0 ? kOk : kFailed;
    }
    case 6:
      return set_drive(block[0]) == 0 ? kOk : kFailed;
    case 7:
      return current_directory_block(block, 256);
    case 8:
      return change_directory_block(block);
    case 9:
    case 10:
    case 24:
    case 25:
      return common_area(f, block);
    case 17:
    case 58: {
      // The old name as a length byte and text, the new name behind it.
      std::string from = counted_text(block);
      std::string to = counted_text(block + 1 + block[0]);
      return platform::rename_file(from, to) == platform::kOk ? kOk : kFailed;
    }
    case 18: {
      std::string name = counted_text(block);
      name.push_back(' ');
      return CBL_DELETE_FILE(name.c_str()) == 0 ? kOk : kFailed;
    }
    case 26:
      return free_space_block(block);
    default:
      return rt::kCliNotHandled;
  }
}

void provide_cli_file_functions() { rt::layer_services().cli_file_functions = cli_file_function; }

QX_INITIALISER(provide_cli_file_functions, 1);

}  // namespace

}  // namespace qx::lib
