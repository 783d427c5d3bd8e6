/*
 * Forwards line display, input and the bell to a screen-operation table that is looked up on each
 * call, so a newly installed table takes effect at once.
 */
#include "console/console_api.h"

#include "console/screen_operations.h"

namespace qx::con {

namespace {

const ScreenOperations& ops() {
  const ScreenOperations* installed = screen_operations();
  return installed ? *installed : console_screen_operations();
}

}  // namespace

int32_t display_line(const std::string& text) {
  // Joining the line feed to the text lets both go out in one write.
  std::string line = text + "\n";
  return ops().write_text(line.data(), line.size());
}

int32_t display_text(const char* text, size_t length) { return ops().write_text(text, length); }

int32_t read_line(char* area, size_t length) { return ops().read_line(area, length); }

int32_t read_key_no_echo() { return ops().read_key(kKeyWait); }

int32_t sound_bell() { return ops().bell(); }

}  // namespace qx::con
