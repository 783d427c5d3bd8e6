/*
 * Keeps the ordered list of routines that receive an error report and runs them one after another
 * until one returns 0. The initialiser posts the default procedure and then sets the reporting
 * state to during-run; the terminator changes it to after-shutdown. A procedure's address is its
 * key in the list, so installing and posting both look for an existing entry first.
 */
#include "runtime/error_procedures.h"

#include <cstring>
#include <new>

#include "platform/handle.h"
#include "runtime/error_messages.h"
#include "runtime/layer_services.h"
#include "runtime/registration.h"
#include "runtime/run_unit.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

constexpr uint8_t kInstalledOrder = 127;
constexpr uint32_t kDefaultPriority = 127;

PriorityList& error_list() {
  static PriorityList list;
  return list;
}

void read_one_byte() {
  platform::Handle in = platform::std_handle(platform::StdStream::kInput);
  if (in == platform::kNoHandle) return;
  char c;
  size_t got = 0;
  platform::read_some(in, &c, 1, &got);
}


void error_reporting_initialiser() {
  post_error_procedure(kDefaultPriority, default_error_procedure);
  set_error_reporting_state(ErrorReporting::kDuringRun);
}

void error_reporting_terminator() { set_error_reporting_state(ErrorReporting::kAfterShutdown); }

QX_INITIALISER(error_reporting_initialiser, 205);
QX_TERMINATOR(error_reporting_terminator, 205);

}  // namespace

int32_t install_error_procedure(uint8_t install_flag, ErrorProcedure procedure) {
  void* key = reinterpret_cast<void*>(procedure);
  try {
    switch (install_flag) {
      case 0:
        if (PriorityNode* existing = error_list().find(key)) {
          // Already at 127, it keeps its place among its equals; at another order it is taken out
          // and put in anew.
          if (existing->order == kInstalledOrder) return 0;
          error_list().remove(key);
        }
        error_list().insert(kInstalledOrder, key);
        return 0;
      case 1: return error_list().remove(key) ? 0 : 1;
      default: return -1;
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

PriorityNode* post_error_procedure(uint32_t priority, ErrorProcedure procedure,
                                   uintptr_t user_word) {
  void* key = reinterpret_cast<void*>(procedure);
  // The existing entry keeps its priority and user word; the ones passed in are ignored.
  if (PriorityNode* existing = error_list().find(key)) return existing;
  try {
    return error_list().insert(posted_order(priority), key, user_word);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void remove_error_procedures_in(const void* begin, const void* end) {
  auto lo = reinterpret_cast<uintptr_t>(begin);
  auto hi = reinterpret_cast<uintptr_t>(end);
  error_list().remove_if([&](void* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    return a >= lo && a < hi;
  });
}

void run_error_procedures(const char* report) {
  PriorityNode node;
  // The entry is copied out and removed before the call, so an error raised inside the procedure
  // goes to the ones left on the list. Entries behind the one that returns 0 stay for a later
  // error.
  while (error_list().take_first(&node)) {
    auto procedure = reinterpret_cast<ErrorProcedure>(node.procedure);
    if (procedure(report, node.user_word) == 0) break;
  }
}

int32_t default_error_procedure(const char* report, uintptr_t) {
  const LayerServices& services = layer_services();
  if (services.error_flush) services.error_flush();
  platform::Handle err = platform::std_handle(platform::StdStream::kError);
  if (err != platform::kNoHandle) {
    platform::write_all(err, report, std::strlen(report));
    platform::write_all(err, "\n\n", 2);
  }
  if (switch_bit('K', 4)) {
    print_message(kMsgPressAnyKey);
    (services.error_key_wait ? services.error_key_wait : read_one_byte)();
  }
  // Non-zero lets the procedures behind this one run too.
  return -1;
}

}  // namespace qx::rt
