#include "platform/text.h"

namespace platform {

bool is_dbcs_lead_byte(uint8_t) { return false; }

}  // namespace platform
