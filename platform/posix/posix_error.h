// errno to Win32 error number, for the POSIX backend only.
#pragma once

#include "platform/error.h"

namespace platform {

// The Win32 number for an errno value (kErrorInvalidFunction for a value
// with no closer match). The native value stays available in errno.
OsError error_from_errno(int err);

}  // namespace platform
