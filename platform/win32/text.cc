#include <windows.h>

#include "platform/text.h"

namespace platform {

bool is_dbcs_lead_byte(uint8_t byte) { return ::IsDBCSLeadByte(byte) != 0; }

}  // namespace platform
