/*
 * Formats fixed times into each kind of date and time text, then fills fields from the running
 * clock. The clock's digits vary, so that second part checks only length, padding and bounds.
 */
#include <gtest/gtest.h>

#include "library/date_time_text.h"

namespace {

platform::LocalTime at(int y, int mo, int d, int wday, int h = 0, int mi = 0, int s = 0,
                       int cs = 0) {
  platform::LocalTime t{};
  t.year = y;
  t.month = mo;
  t.day = d;
  t.day_of_week = wday;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  t.hundredths = cs;
  return t;
}

struct TextCase {
  platform::LocalTime time;
  int kind;
  const char* text;
};

TEST(DateTimeText, EveryKind) {
  // The day number counts from January 1: March 1 is 31 + 29 + 1 = 61 in 1996 but 60 in 2100.
  // Sunday is 0 in the time and 7 in the text, and an unknown kind gives an empty text.
  const TextCase cases[] = {
      {at(1995, 3, 3, 5, 14, 5, 9, 12), qx::lib::kDate, "950303"},
      {at(1995, 3, 3, 5, 14, 5, 9, 12), qx::lib::kTime, "14050912"},
      {at(1995, 3, 3, 5), qx::lib::kDay, "95062"},
      {at(1996, 3, 1, 5), qx::lib::kDay, "96061"},
      {at(2000, 12, 31, 0), qx::lib::kDay, "00366"},
      {at(2100, 3, 1, 1), qx::lib::kDay, "00060"},  // 2100 has no February 29
      {at(1995, 3, 3, 5), qx::lib::kSlashDate, "03/03/95"},
      {at(1995, 3, 3, 5), qx::lib::kDayOfWeek, "5"},
      {at(1995, 3, 5, 0), qx::lib::kDayOfWeek, "7"},
      {at(1995, 3, 3, 5), 4, ""},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(qx::lib::date_time_text(c.kind, c.time), c.text) << "kind " << c.kind;
}

TEST(DateTimeText, AcceptCutsOrPadsTheField) {
  uint8_t wide[10];
  qx::lib::accept_date_time(qx::lib::kDate, wide, sizeof wide);
  std::string s(reinterpret_cast<char*>(wide), sizeof wide);
  EXPECT_EQ(s.substr(6), "    ");
  EXPECT_EQ(s.find_first_not_of("0123456789"), 6u);
  uint8_t narrow[3] = {'x', 'x', 'x'};
  // Only 2 of the 3 bytes are offered; the last one stands guard against a write past the length.
  qx::lib::accept_date_time(qx::lib::kDate, narrow, 2);
  EXPECT_EQ(narrow[2], 'x');
}

}  // namespace
