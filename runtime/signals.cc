/*
 * Keeps a list of handlers for each signal and runs them when the platform layer delivers it.
 * Posting a handler also tries to route its signal here, and dispatch calls handlers in list order
 * until one returns 0. The defaults posted at start-up end the run or raise a run-time error. A
 * critical section delays the first kind until its outermost level is left.
 */
#include "runtime/signals.h"

#include <atomic>
#include <new>
#include <vector>

#include "platform/signals.h"
#include "runtime/registration.h"
#include "runtime/rt_error.h"
#include "runtime/run_unit.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

constexpr int32_t kExitSignal = -2;

PriorityList g_handlers[platform::kMaxSignal + 1];
std::atomic<bool> g_handling[platform::kMaxSignal + 1];
bool g_routed[platform::kMaxSignal + 1];
std::atomic<int> g_critical_depth{0};
std::atomic<bool> g_exit_pending{false};
std::atomic<bool> g_interrupt{false};

// "signal_regime": element 0 for every signal, element n for signal n.
uint32_t g_signal_regime[platform::kMaxSignal + 1] = {};
QX_TUNABLE(g_signal_regime, "signal_regime", 0x40, 0, 2, 1, platform::kMaxSignal);

bool is_fault(int signo) {
  return signo == platform::kSigIll || signo == platform::kSigFpe || signo == platform::kSigSegv;
}

int32_t end_run_handler(int32_t) {
  // Ending now would cut the critical section short, so the request is stored for
  // leave_critical_section().
  if (g_critical_depth > 0) {
    g_exit_pending = true;
    return 0;
  }
  run_time_exit(kExitSignal);
}

int32_t fault_handler(int32_t signo) {
  // Makes run_time_exit() finalise in place, since nothing may be thrown out of a fault handler.
  // The cases need no break because each raise call never returns.
  FaultContext in_fault;
  switch (signo) {
    case platform::kSigIll:
      raise_error_text(kErrorSignal4, "(Signal %d)", signo);
    case platform::kSigFpe:
      raise_error(kErrorSignal8);
    default:
      if (error_in_progress() == kErrorSignal11) raise_error(kErrorSignal11);
      raise_error_text(kErrorSignal11, "(Signal %d)", signo);
  }
}

// Returning 0 keeps the signal from handlers later in the list; the interrupt is only recorded
// until take_interrupt_flag() polls it.
int32_t interrupt_flag_handler(int32_t) {
  g_interrupt = true;
  return 0;
}

bool route(int signo) {
  if (signo < 1 || signo > platform::kMaxSignal || g_routed[signo]) return g_routed[signo];
  // A non-zero element for the signal overrides element 0: with 1 in element 0 and 2 in element
  // 11, signal 11 is routed even over a foreign handler.
  uint32_t regime = g_signal_regime[signo] ? g_signal_regime[signo] : g_signal_regime[0];
  if (regime == 1 && platform::foreign_handler_installed(signo)) return false;
  g_routed[signo] = platform::route_signal(signo, [](int s) { return dispatch_signal(s); });
  return g_routed[signo];
}

void install_default_handlers() {
  static const int kEndRun[] = {2, 15, 16, 17, 18, 21, 22};
  for (int s : kEndRun) qX_post_signal_handler(s, 127, end_run_handler);
  for (int s : {4, 8, 11}) qX_post_signal_handler(s, 127, fault_handler);
}

void ctrl_c_flag_initialiser() {
  if (!switch_on('i')) qX_post_signal_handler(platform::kSigInt, 129, interrupt_flag_handler);
}

QX_INITIALISER(ctrl_c_flag_initialiser, 249);
QX_INITIALISER(install_default_handlers, 250);

}  // namespace

bool dispatch_signal(int signo) {
  if (signo < 1 || signo > platform::kMaxSignal) return false;
  // A signal that arrives while its handlers run is ignored; a fault cannot
  // be, since returning repeats it.
  if (!is_fault(signo) && g_handling[signo].exchange(true)) return true;
  // Working on a copy lets a handler post or remove others without disturbing this loop; one
  // removed meanwhile still gets its turn.
  std::vector<SignalHandler> handlers;
  for (const PriorityNode& n : g_handlers[signo].nodes())
    handlers.push_back(reinterpret_cast<SignalHandler>(n.procedure));
  bool ran = false;
  for (SignalHandler h : handlers) {
    ran = true;
    if (h(signo) == 0) break;
  }
  g_handling[signo] = false;
  return ran;
}

void enter_critical_section() { ++g_critical_depth; }

void leave_critical_section() {
  // With depth 2 the first leave only drops it to 1; the second reaches 0, and the exchange takes
  // the request so it is acted on once.
  if (--g_critical_depth == 0 && g_exit_pending.exchange(false)) run_time_exit(kExitSignal);
}

bool take_interrupt_flag() { return g_interrupt.exchange(false); }

}  // namespace qx::rt

extern "C" qx::rt::PriorityNode* qX_post_signal_handler(int32_t signo, uint32_t priority,
                                                        qx::rt::SignalHandler handler) {
  using namespace qx::rt;
  // While the initialisers run this returns at once, which lets them post handlers without
  // starting initialisation again.
  ensure_initialised();
  if (signo < 1 || signo > platform::kMaxSignal || !handler) return nullptr;
  try {
    PriorityNode* node = g_handlers[signo].insert(posted_order(priority),
                                                  reinterpret_cast<void*>(handler));
    route(signo);
    return node;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

extern "C" int32_t qX_remove_signal_handler(int32_t signo, qx::rt::SignalHandler handler) {
  using namespace qx::rt;
  if (signo < 1 || signo > platform::kMaxSignal) return 1;
  return g_handlers[signo].remove(reinterpret_cast<void*>(handler)) ? 0 : 1;
}
