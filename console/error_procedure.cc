#include "console/error_procedure.h"

#include <cstdio>

#include "console/console_session.h"
#include "platform/console.h"
#include "platform/handle.h"
#include "runtime/error_hooks.h"
#include "runtime/error_procedures.h"
#include "runtime/rt_error.h"

namespace qx::con {

namespace {


void flush_console() { std::fflush(stdout); }

// A program with a console shows its reports there already; one without
// gets the layer started first.
void start_for_report() {
  if (!platform::console_present()) console_start();
}

}  // namespace

int32_t console_error_procedure(const char*, uintptr_t) { return -1; }

void wait_for_key() {
  console_start();
  if (console_has_screen()) {
    console_read_key(-1);
    return;
  }
  char byte;
  size_t got = 0;
  platform::read_some(platform::std_handle(platform::StdStream::kInput), &byte, 1, &got);
}

void install_console_error_procedure() {
  if (rt::install_error_procedure(0, console_error_procedure) != 0) rt::raise_error(rt::kErrorInternal);
  rt::set_error_flush_hook(flush_console);
  rt::set_error_key_wait_hook(wait_for_key);
  rt::set_error_display_starter(start_for_report);
}

void remove_console_error_procedure() {
  rt::install_error_procedure(1, console_error_procedure);
  rt::set_error_flush_hook(nullptr);
  rt::set_error_key_wait_hook(nullptr);
  rt::set_error_display_starter(nullptr);
}

}  // namespace qx::con
