/*
 * Splits the wall clock into local calendar fields, and supplies elapsed and CPU time from
 * separate clocks that setting the wall clock does not move.
 */
#include <cerrno>
#include <ctime>
#include <sys/time.h>

#include "platform/time.h"

namespace platform {

LocalTime local_time() {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  struct tm tm;
  ::localtime_r(&secs, &tm);
  LocalTime t;
  // struct tm counts years from 1900 and months and days of the year from 0; weekdays stay 0 for
  // Sunday.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  // Division truncates, so 999999 microseconds gives 99, never 100.
  t.hundredths = static_cast<int>(tv.tv_usec / 10000);
  t.day_of_year = tm.tm_yday + 1;
  t.day_of_week = tm.tm_wday;
  return t;
}

uint64_t monotonic_ms() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint64_t process_cpu_us() {
  struct timespec ts;
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void sleep_ms(uint32_t ms) {
  struct timespec req;
  req.tv_sec = ms / 1000;
  req.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // An interrupted nanosleep stores the time left in req, so the loop sleeps only the remainder.
  while (::nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
