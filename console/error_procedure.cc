/*
 * Ties the console into the run-time's error reporting. Installing registers a procedure that
 * declines each report and fills three service hooks: flush, key wait and display start. Removing
 * unregisters it and clears the hooks again.
 */
#include "console/error_procedure.h"

#include <cstdio>

#include "console/console_session.h"
#include "platform/console.h"
#include "platform/handle.h"
#include "runtime/error_procedures.h"
#include "runtime/layer_services.h"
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
  // A terminal may not have been opened yet, and console_has_screen can only be true after a
  // start.
  console_start();
  if (console_has_screen()) {
    console_read_key(-1);
    return;
  }
  // The byte and the read's result are both ignored: end of input or an error ends the wait too.
  char byte;
  size_t got = 0;
  platform::read_some(platform::std_handle(platform::StdStream::kInput), &byte, 1, &got);
}

void install_console_error_procedure() {
  if (rt::install_error_procedure(0, console_error_procedure) != 0) rt::raise_error(rt::kErrorInternal);
  rt::LayerServices& services = rt::layer_services();
  services.error_flush = flush_console;
  services.error_key_wait = wait_for_key;
  services.error_display_start = start_for_report;
}

void remove_console_error_procedure() {
  // First argument 1 removes, where 0 above installs.
  rt::install_error_procedure(1, console_error_procedure);
  rt::LayerServices& services = rt::layer_services();
  services.error_flush = nullptr;
  services.error_key_wait = nullptr;
  services.error_display_start = nullptr;
}

}  // namespace qx::con
