// The console control handler: Ctrl-C, Ctrl-Break and the console being
// closed reach the run-time's signal handlers as signals 2, 21 and 22.
#pragma once

namespace qx::con {

// Routes the three console events to the run-time's signal dispatch,
// leaving alone an event whose current handler belongs to somebody else.
// The events arrive on the platform's event thread.
void route_console_events();

}  // namespace qx::con
