// The console layer's start-up and shutdown: the screen-operation table,
// the line hooks of switch S bit 5, the console's error procedure and its
// hooks into error reporting; at shutdown the console state comes back.
#include <cstdio>

#include "console/console_session.h"
#include "console/error_procedure.h"
#include "console/line_hooks.h"
#include "console/screen_operations.h"
#include "platform/console.h"
#include "platform/system_info.h"
#include "runtime/error_hooks.h"
#include "runtime/layer_services.h"
#include "runtime/registration.h"
#include "runtime/switches.h"

namespace qx::con {

namespace detail {
extern const ScreenOperations* g_installed;
}

namespace {

void console_initialiser() {
  detail::g_installed = &console_screen_operations();
  choose_line_hooks(rt::switch_bit('S', 5));
  install_console_error_procedure();
  rt::layer_services().command_console_save = console_hand_over;
  rt::layer_services().command_console_restore = console_take_back;
  // A Win32 console is taken at once, so that it carries the program's name
  // for the whole run. A terminal is taken at its first use: opening it
  // changes its modes and asks it for the cursor, which a program that
  // only writes lines should not pay for.
  if (platform::os_version().family == platform::OsFamily::kWindows && platform::console_present())
    console_start();
}

void console_terminator() {
  console_stop();
  remove_console_error_procedure();
  rt::layer_services().command_console_save = nullptr;
  rt::layer_services().command_console_restore = nullptr;
  detail::g_installed = nullptr;
}

// After the switches (230) and the default signal handlers (250).
QX_INITIALISER(console_initialiser, 260);
QX_TERMINATOR(console_terminator, 260);

}  // namespace

}  // namespace qx::con
