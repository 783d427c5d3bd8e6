/*
 * Reports the Windows version and the ANSI code page; a low version word of 0x0206 means 6.2.
 */
#include <windows.h>

#include "platform/system_info.h"
#include "platform/text.h"

namespace platform {

OsVersion os_version() {
  DWORD v = ::GetVersion();
  return {OsFamily::kWindows, static_cast<uint32_t>(LOBYTE(LOWORD(v))),
          static_cast<uint32_t>(HIBYTE(LOWORD(v)))};
}

uint32_t code_page() { return ::GetACP(); }

}  // namespace platform
