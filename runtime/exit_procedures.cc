/*
 * Holds the ordered list of procedures that run when the run ends, keyed by procedure address.
 * Programs fill it through CBL_EXIT_PROC or _cobpostexitproc, both of which initialise the
 * run-time before touching the list; the registered terminator then runs the list until it is
 * empty.
 */
#include "runtime/exit_procedures.h"

#include <new>

#include "runtime/registration.h"
#include "runtime/run_unit.h"
#include "runtime/unwind.h"

namespace qx::rt {

namespace {

PriorityList& exit_list() {
  static PriorityList list;
  return list;
}


void exit_procedures_terminator() { run_exit_procedures(); }

bool g_walk_running = false;

}  // namespace

void run_exit_procedures() {
  PriorityNode node;
  // A procedure may start this walk again from inside. The inner walk empties the list, but only
  // the outermost clears the flag, so it stays true until the first walk is finished.
  bool outer = !g_walk_running;
  g_walk_running = true;
  while (exit_list().take_first(&node)) {
    try {
      reinterpret_cast<ExitProcedure>(node.procedure)();
    } catch (const TerminatorJump&) {
      // The procedure ended the run again (STOP RUN): go on with the next.
    } catch (const RunUnitEnded&) {
    }
  }
  if (outer) g_walk_running = false;
}

bool exit_procedure_walk_running() { return g_walk_running; }

void remove_exit_procedures_in(const void* begin, const void* end) {
  exit_list().remove_if([&](void* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    return a >= reinterpret_cast<uintptr_t>(begin) && a < reinterpret_cast<uintptr_t>(end);
  });
}

QX_TERMINATOR(exit_procedures_terminator, 100005);

}  // namespace qx::rt

using qx::rt::exit_list;

extern "C" int32_t CBL_EXIT_PROC(const uint8_t* install_flag, qx::rt::ExitProcParams* params) {
  qx::rt::ensure_initialised();
  if (!install_flag || !params) return -1;
  void* key = reinterpret_cast<void*>(params->procedure);
  qx::rt::PriorityNode* existing = exit_list().find(key);
  try {
    switch (*install_flag) {
      case 0:
      case 3: {
        uint8_t order = *install_flag == 0 ? 64 : params->priority;
        if (existing) {
          // With the same order it keeps its place; with another it is removed and inserted again,
          // so a procedure is in the list once.
          if (existing->order == order) return 0;
          exit_list().remove(key);
        }
        exit_list().insert(order, key);
        return 0;
      }
      case 1:
        return exit_list().remove(key) ? 0 : 1;
      case 2:
        // This answer differs from flag 1, which returns 1 for a procedure not in the list.
        if (!existing) return -1;
        params->priority = existing->order;
        return 0;
      default:
        return -1;
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

extern "C" qx::rt::PriorityNode* _cobpostexitproc(uint32_t priority,
                                                  qx::rt::ExitProcedure procedure) {
  qx::rt::ensure_initialised();
  void* key = reinterpret_cast<void*>(procedure);
  // The entry found keeps its old order; the new priority is ignored.
  if (qx::rt::PriorityNode* existing = exit_list().find(key)) return existing;
  try {
    return exit_list().insert(qx::rt::posted_order(priority), key);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
