// The run-time's signal service: a priority list of handlers per signal
// (1-22, numbered as in platform/signals.h), run in order until one returns
// 0, with the run-time's defaults at priority 127.
#pragma once

#include <cstdint>

#include "runtime/priority_list.h"

namespace qx::rt {

using SignalHandler = int32_t (*)(int32_t signo);

// Runs the handlers of `signo` as the OS delivered it; false when no
// handler ran (the OS default action is then due).
bool dispatch_signal(int signo);

// Code that must not be cut short by a terminating signal: the run ends
// when the outermost section is left instead.
void enter_critical_section();
void leave_critical_section();

// The interrupt flag that the Ctrl-C handler sets when switch i is off;
// reading clears it.
bool take_interrupt_flag();

}  // namespace qx::rt

extern "C" {
// Adds `handler` for `signo` with the ordering value 255 minus `priority`.
// The node, or null for a bad signal number or no memory.
qx::rt::PriorityNode* qX_post_signal_handler(int32_t signo, uint32_t priority,
                                             qx::rt::SignalHandler handler);
// Removes it again: 0 success, 1 when it was not there.
int32_t qX_remove_signal_handler(int32_t signo, qx::rt::SignalHandler handler);
}
