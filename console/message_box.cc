/*
 * Translates numeric box types and icon kinds into the platform's message-box values, and the
 * user's answer back into a number. message_box chains the three mappings around one platform
 * call. Numbers outside the known ones fall to a default instead of being rejected.
 */
#include "console/message_box.h"

#include "console/program_title.h"

namespace qx::con {

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;
using platform::MessageBoxIcon;

MessageBoxButtons buttons_for_box_type(int32_t type) {
  if (type == 6 || type == 7) return MessageBoxButtons::kYesNo;
  if (type >= 9 && type <= 13) return MessageBoxButtons::kOkCancel;
  if (type == 14 || type == 15) return MessageBoxButtons::kYesNoCancel;
  // Type 8, between the ranges above, lands here, as do zero and negative numbers.
  return MessageBoxButtons::kOk;
}

MessageBoxIcon icon_for_kind(int32_t kind) {
  switch (kind) {
    case 1:
      return MessageBoxIcon::kInformation;
    case 2:
      return MessageBoxIcon::kWarning;
    case 4:
      return MessageBoxIcon::kError;
    default:
      return MessageBoxIcon::kNone;
  }
}

// Distinct bits let a caller test for several answers with one mask: 2 | 4 = 6 matches Yes or No.
int32_t box_result(MessageBoxAnswer answer) {
  switch (answer) {
    case MessageBoxAnswer::kOk:
      return 1;
    case MessageBoxAnswer::kYes:
      return 2;
    case MessageBoxAnswer::kNo:
      return 4;
    case MessageBoxAnswer::kCancel:
      return 8;
    default:
      return 0;
  }
}

int32_t message_box(const std::string& caption, const std::string& text, int32_t type,
                    int32_t icon_kind) {
  return box_result(platform::show_message_box(program_base_name(), caption + "\n\n" + text,
                                               buttons_for_box_type(type),
                                               icon_for_kind(icon_kind)));
}

}  // namespace qx::con
