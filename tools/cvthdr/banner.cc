/*
 * Shows the banner, as plain text or through a program called by name, and prints the help text
 * from numbered messages. Each attempt to call the program reports whether it was found, and that
 * decides whether the next fallback is tried.
 */
#include <cstring>
#include <string>

#include "runtime/call_by_name.h"
#include "tools/cvthdr/banner.h"
#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/messages.h"

namespace qx::cvthdr {

namespace {

const char kBanner[] = "Include File Converter (1.0)";

// Calls `name` with the banner text and the parameter; true when found.
bool call_logo(Context& cx, const char* name, char* text, char* parameter) {
  void* params[2] = {text, parameter};
  int error = 0;
  int32_t result = rt::call_program_if_found(name, 2, params, &error);
  // The return code is left alone unless the program really ran.
  if (error != 0) return false;
  cx.return_code = result;
  return true;
}

}  // namespace

void show_banner(Context& cx) {
  uint8_t type = cx.options.os_type;
  if (type == 128 || type == 129 || type == 140) {
    display_line(cx, kBanner);
    return;
  }
  char text[80];
  std::memset(text, ' ', sizeof text);
  // Copies the 28 characters without the NUL; the other 52 stay blank, so the field has no
  // terminator.
  std::memcpy(text, kBanner, sizeof kBanner - 1);
  char parameter[8];
  std::memset(parameter, ' ', sizeof parameter);
  if (call_logo(cx, "showlogo", text, parameter)) return;
  // Loading the library by name makes the programs in it callable.
  int error = 0;
  // The outcome is not looked at here: the second call of showlogo shows whether loading helped.
  rt::call_program_if_found("clisup.lbr", 0, nullptr, &error);
  if (call_logo(cx, "showlogo", text, parameter)) return;
  display_line(cx, std::string(text, sizeof text).substr(0, sizeof kBanner - 1));
}

void show_help(Context& cx) {
  display_line(cx, "");
  int lines = 0;
  for (int number = 81; number <= 129; ++number) {
    // A message that cannot be fetched ends the help early.
    if (!fetch_message(cx, number)) return;
    if (cx.message.text[0] == '.') return;
    display_line(cx, message_text(cx));
    if (++lines % 22 == 0) display_line(cx, "...");
  }
}

}  // namespace qx::cvthdr
