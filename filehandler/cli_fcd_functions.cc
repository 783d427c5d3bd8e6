// The functions of the command-line-interface service (CALL X"91") that
// read or set an FCD, which the file handler provides to the service.
#include <iterator>

#include "filehandler/fcd.h"
#include "filehandler/frontend/line_sequential/ls_file.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"
#include "runtime/cli_service.h"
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
  using namespace rt;
  if (f <= kCliClearTabCompression &&
      (fcd.organisation != kLineSequential || fcd.open_mode == kClosed))
    return kFailed;
  uint8_t bit = f <= kCliClearNullInsertion    ? kStatusNullInsertion
                : f <= kCliClearTabCompression ? kStatusTabCompression
                                               : kStatusLineFeedOnly;
  bool set = f == kCliSetNullInsertion || f == kCliSetTabCompression || f == kCliSetLineFeedOnly;
  fcd.status_type = static_cast<uint8_t>(set ? fcd.status_type | bit : fcd.status_type & ~bit);
  return kOk;
}

int32_t file_date_time_function(uint8_t, uint8_t* result, uint8_t* block) {
  return file_date_time(*reinterpret_cast<const Fcd*>(block), result);
}

int32_t fcd_option_function(uint8_t f, uint8_t*, uint8_t* block) {
  return fcd_option(f, *reinterpret_cast<Fcd*>(block));
}

constexpr rt::CliFunction kFcdFunctions[] = {
    {rt::kCliFileDateTime, file_date_time_function, 8, true},
    {rt::kCliSetNullInsertion, fcd_option_function, 1, true},
    {rt::kCliClearNullInsertion, fcd_option_function, 1, true},
    {rt::kCliSetTabCompression, fcd_option_function, 1, true},
    {rt::kCliClearTabCompression, fcd_option_function, 1, true},
    {rt::kCliSetLineFeedOnly, fcd_option_function, 1, true},
    {rt::kCliClearLineFeedOnly, fcd_option_function, 1, true},
};

void provide_cli_fcd_functions() {
  rt::layer_services().cli_fcd_functions = {kFcdFunctions, std::size(kFcdFunctions)};
}

QX_INITIALISER(provide_cli_fcd_functions, 1);

}  // namespace

}  // namespace qx::fh
