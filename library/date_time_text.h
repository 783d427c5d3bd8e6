// The texts of ACCEPT FROM DATE, TIME, DAY and DAY-OF-WEEK.
#pragma once

#include <cstdint>
#include <string>

#include "platform/time.h"

namespace qx::lib {

enum DateTimeKind {
  kDate = 1,       // YYMMDD
  kTime = 2,       // HHMMSSCC
  kDay = 3,        // YYDDD
  kSlashDate = 7,  // MM/DD/YY
  kDayOfWeek = 8,  // 1 Monday .. 7 Sunday
};

// The text of `kind` for the time `t`; empty for an unknown kind. The day
// of the year is computed from the date (the Gregorian leap-year rule).
std::string date_time_text(int kind, const platform::LocalTime& t);

// Copies the text of `kind` for the current local time into `dest`, cut to
// `length` or filled with spaces.
void accept_date_time(int kind, uint8_t* dest, uint32_t length);

}  // namespace qx::lib
