/*
 * Hands console signals to the run-time's dispatch through one adapter, whose bool result goes
 * back to the platform; ownership is checked per signal.
 */
#include "console/control_handler.h"

#include "platform/signals.h"
#include "runtime/signals.h"

namespace qx::con {

namespace {

bool on_console_event(int signo) { return rt::dispatch_signal(signo); }

}  // namespace

void route_console_events() {
  for (int signo : {platform::kSigInt, platform::kSigBreak, platform::kSigClose}) {
    if (platform::foreign_handler_installed(signo)) continue;
    platform::route_signal(signo, on_console_event);
  }
}

}  // namespace qx::con
