/*
 * Converts file times to local calendar fields and back, through SYSTEMTIME, with the null zone
 * argument meaning the system's current time zone.
 */
#include "platform/win32/file_time.h"

namespace platform {
namespace win32_files {

DateTime local_date_time(const FILETIME& utc) {
  SYSTEMTIME st, local;
  DateTime d;
  // On failure d goes back as it was constructed, before a field is set.
  if (!::FileTimeToSystemTime(&utc, &st) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &st, &local))
    return d;
  d.year = local.wYear;
  d.month = local.wMonth;
  d.day = local.wDay;
  d.hour = local.wHour;
  d.minute = local.wMinute;
  d.second = local.wSecond;
  return d;
}

bool file_time_from_local(const DateTime& when, FILETIME* utc) {
  // Zeroed so that milliseconds are 0: a time read and set back loses its fraction of a second.
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(when.year);
  local.wMonth = static_cast<WORD>(when.month);
  local.wDay = static_cast<WORD>(when.day);
  local.wHour = static_cast<WORD>(when.hour);
  local.wMinute = static_cast<WORD>(when.minute);
  local.wSecond = static_cast<WORD>(when.second);
  SYSTEMTIME st;
  return ::TzSpecificLocalTimeToSystemTime(nullptr, &local, &st) &&
         ::SystemTimeToFileTime(&st, utc);
}

}  // namespace win32_files
}  // namespace platform
