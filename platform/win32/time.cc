/*
 * Supplies local calendar time, a millisecond clock, the CPU time used by this process, and
 * sleeping.
 */
#include <windows.h>

#include "platform/time.h"

namespace platform {

namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int day_of_year(int y, int m, int d) {
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Counted from 1: 1 March 2024 is 59 + 1 + 1 = 61, the last 1 being the leap day.
  return kBefore[m - 1] + d + (m > 2 && is_leap(y) ? 1 : 0);
}

}  // namespace

LocalTime local_time() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  // Rounds down, so 987 milliseconds give 98 and the result stays below 100.
  t.hundredths = st.wMilliseconds / 10;
  t.day_of_year = day_of_year(st.wYear, st.wMonth, st.wDay);
  t.day_of_week = st.wDayOfWeek;
  return t;
}

uint64_t monotonic_ms() { return ::GetTickCount64(); }

uint64_t process_cpu_us() {
  FILETIME created, ended, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) {
    return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
  };
  // Kernel and user time are added: 25,000 units make 2,500 microseconds.
  return (ticks(kernel) + ticks(user)) / 10;  // 100-nanosecond units
}

void sleep_ms(uint32_t ms) { ::Sleep(ms); }

}  // namespace platform
