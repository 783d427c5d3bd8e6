// Internal to the Win32 backend: file times in local time.
#pragma once

#include <windows.h>

#include "platform/file_system.h"

namespace platform {
namespace win32_files {

// A file time (UTC) in local time, with the daylight saving of that moment;
// all zero when it cannot be converted.
DateTime local_date_time(const FILETIME& utc);

// false when the fields do not make a time.
bool file_time_from_local(const DateTime& when, FILETIME* utc);

}  // namespace win32_files
}  // namespace platform
