// The functions of the command-line-interface service (CALL X"91") that
// read or set an FCD, which the file handler provides to the service.
#include "filehandler/fcd.h"
#include "filehandler/frontend/line_sequential/ls_file.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"
#include "runtime/layer_services.h"
#include "runtime/registration.h"

namespace qx::fh {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = 1;

// Function 23: date, time and size of the open file of an FCD, as DOS
// words and 4 bytes in the 8-byte result area. Whether the file is a
// library member the line-sequential handler knows itself.
int32_t file_date_time(const Fcd& fcd, uint8_t* result) {
  platform::FileDetails details;
  std::string name = fcd_file_name(fcd);
  if (ls::is_library_member(&fcd) || name.size() > kMaxFcdFileName ||
      platform::file_details(name, &details) != platform::kOk ||
      details.kind != platform::FileKind::kRegular) {
    result[0] = 1;
    return kFailed;
  }
  const platform::DateTime& t = details.modified;
  int year = t.year < 1980 ? 0 : t.year - 1980;
  store_be16(result, static_cast<uint16_t>(year << 9 | t.month << 5 | t.day));
  store_be16(result + 2, static_cast<uint16_t>(t.hour << 11 | t.minute << 5 | t.second / 2));
  store_be32(result + 4, static_cast<uint32_t>(details.size));
  return kOk;
}

// Functions 46-49 and 52-53: the option bits of the FCD's status type.
int32_t fcd_option(uint8_t f, Fcd& fcd) {
  if (f <= 49 && (fcd.organisation != kLineSequential || fcd.open_mode == kClosed))
    return kFailed;
  uint8_t bit = f <= 47   ? kStatusNullInsertion
                : f <= 49 ? kStatusTabCompression
                          : kStatusLineFeedOnly;
  bool set = f == 46 || f == 48 || f == 52;
  fcd.status_type = static_cast<uint8_t>(set ? fcd.status_type | bit : fcd.status_type & ~bit);
  return kOk;
}

int32_t cli_fcd_function(uint8_t f, uint8_t* block, uint8_t* result) {
  Fcd& fcd = *reinterpret_cast<Fcd*>(block);
  switch (f) {
    case 23:
      return file_date_time(fcd, result);
    case 46:
    case 47:
    case 48:
    case 49:
    case 52:
    case 53:
      return fcd_option(f, fcd);
    default:
      return rt::kCliNotHandled;
  }
}

void provide_cli_fcd_functions() { rt::layer_services().cli_fcd_functions = cli_fcd_function; }

QX_INITIALISER(provide_cli_fcd_functions, 1);

}  // namespace

}  // namespace qx::fh
