/*
 * Formats a local time as the text of one ACCEPT kind and fits it to a fixed-length field. The
 * clock is read only in accept_date_time, so date_time_text gives the same text for the same
 * input.
 */
#include "library/date_time_text.h"

#include <cstdio>
#include <cstring>

namespace qx::lib {

namespace {

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// For 1 March 2024 this is 59 + 1 + 1 for the leap day = 61, so kDay gives "24061".
int day_of_year(const platform::LocalTime& t) {
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Keeps the table index within 0 to 11 for a month out of range.
  int month = t.month < 1 ? 1 : t.month > 12 ? 12 : t.month;
  return kBefore[month - 1] + t.day + (month > 2 && is_leap_year(t.year) ? 1 : 0);
}

}  // namespace

std::string date_time_text(int kind, const platform::LocalTime& t) {
  char buf[32];
  int yy = t.year % 100;
  switch (kind) {
    case kDate:
      std::snprintf(buf, sizeof buf, "%02d%02d%02d", yy, t.month, t.day);
      break;
    case kTime:
      std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d", t.hour, t.minute, t.second, t.hundredths);
      break;
    case kDay:
      std::snprintf(buf, sizeof buf, "%02d%03d", yy, day_of_year(t));
      break;
    case kSlashDate:
      std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", t.month, t.day, yy);
      break;
    case kDayOfWeek:
      // Sunday is 0 in the time structure but 7 in the text.
      std::snprintf(buf, sizeof buf, "%01d", t.day_of_week == 0 ? 7 : t.day_of_week);
      break;
    default:
      return std::string();
  }
  return buf;
}

void accept_date_time(int kind, uint8_t* dest, uint32_t length) {
  std::string text = date_time_text(kind, platform::local_time());
  // An unknown kind gives an empty text, so the whole field becomes spaces.
  size_t n = text.size() < length ? text.size() : length;
  std::memcpy(dest, text.data(), n);
  std::memset(dest + n, ' ', length - n);
}

}  // namespace qx::lib
