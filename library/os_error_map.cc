/*
 * Turns an operating-system error number into the key 2 of a 9/nnn status by searching a fixed
 * table from the top, with one function giving the bare number and the other wrapping it.
 */
#include "library/os_error_map.h"

namespace qx::lib {

uint8_t os_error_number(platform::OsError error, uint8_t fallback) {
  struct Row {
    platform::OsError error;
    uint8_t number;
  };
  static const Row kMap[] = {
      {1, 181},    {6, 181},   {2, 13},    {110, 13}, {3, 9},    {4, 14},   {18, 14},
      {5, 37},     {12, 37},   {7, 114},   {9, 114},  {8, 105},  {19, 148}, {21, 33},
      {1117, 33},  {32, 65},   {33, 65},   {167, 65}, {55, 27},  {111, 188}, {112, 7},
      {123, 4},    {206, 4},   {267, 21},
  };
  if (error == platform::kOk) return 0;
  for (const Row& r : kMap)
    if (r.error == error) return r.number;
  // An unlisted error such as 9999 with no fallback gives 199, so a failure does not come back as
  // 0.
  return fallback ? fallback : 199;
}

ExtendedStatus os_error_status(platform::OsError error, uint8_t fallback) {
  if (error == platform::kOk) return 0;
  return status9(os_error_number(error, fallback));
}

}  // namespace qx::lib
