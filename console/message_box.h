// Message boxes of the screen operations: box types and icon kinds in,
// the answer as a result bit out.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace qx::con {

// Types 6 and 7 Yes and No; 9-13 OK and Cancel; 14 and 15 Yes, No and
// Cancel; any other OK alone.
platform::MessageBoxButtons buttons_for_box_type(int32_t type);
// Kinds 1, 2 and 4 information, warning and error; any other none.
platform::MessageBoxIcon icon_for_kind(int32_t kind);
// 1 OK, 2 Yes, 4 No, 8 Cancel, 0 otherwise.
int32_t box_result(platform::MessageBoxAnswer answer);

// The message-box operation: shows `caption`, an empty line and `text`,
// titled with the program's base name, and returns the answer's bit.
int32_t message_box(const std::string& caption, const std::string& text, int32_t type,
                    int32_t icon_kind);

}  // namespace qx::con
