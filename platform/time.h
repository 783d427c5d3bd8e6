// Clocks and sleeping.
#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
  int year;         // e.g. 1996
  int month;        // 1-12
  int day;          // 1-31
  int hour;         // 0-23
  int minute;       // 0-59
  int second;       // 0-59
  int hundredths;   // 0-99
  int day_of_year;  // 1-366
  int day_of_week;  // 0 Sunday .. 6 Saturday
};

LocalTime local_time();

// Milliseconds from an arbitrary fixed point; never goes backwards.
uint64_t monotonic_ms();

// The processor time this process has used, user and system together, in
// microseconds.
uint64_t process_cpu_us();

void sleep_ms(uint32_t ms);

}  // namespace platform
