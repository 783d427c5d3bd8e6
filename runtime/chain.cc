#include "runtime/chain.h"

#include <cstring>
#include <vector>

#include "runtime/cancel.h"
#include "runtime/loaded_programs.h"
#include "runtime/program.h"
#include "runtime/program_table.h"
#include "runtime/rt_error.h"
#include "runtime/run_unit.h"
#include "runtime/run_unit_data.h"

namespace qx::rt {

namespace {

// What the chain routine needs once control is back at the main jump.
struct PendingChain {
  ProgramTableEntry* target = nullptr;
  std::vector<std::vector<uint32_t>> copies;  // one buffer per copied item
  std::vector<void*> params;
  std::vector<LinkageItem> descriptions;
  bool described = false;
};

PendingChain& pending() {
  static PendingChain p;
  return p;
}

int32_t chain_routine(int32_t) {
  PendingChain& p = pending();
  unwind_all_activations();
  cancel_all_programs_except(p.target);
  reset_run_unit_blocks();
  ParameterDescriptions d{static_cast<uint32_t>(p.descriptions.size()), p.descriptions.data()};
  loaded_program_for(p.target);
  return generic_call(reinterpret_cast<ProgramEntry>(p.target->address),
                      static_cast<int32_t>(p.params.size()) - 1, p.params.data(),
                      p.described ? &d : nullptr);
}

}  // namespace

int chain_allowed(const ProgramTableEntry* entry) {
  if (!main_jump_reachable() || !entry) return kErrorChainNotAllowed;
  if (entry->descriptor && !entry->descriptor->may_start_run_unit) return kErrorChainNotAllowed;
  return 0;
}

void chain_to(ProgramTableEntry* entry, int32_t count, void* const* params,
              const ParameterDescriptions* descriptions) {
  if (chain_allowed(entry) != 0) raise_load_error(kErrorChainNotAllowed, entry ? entry->name.c_str() : "");
  // The parameters may be the copies of an earlier CHAIN (a chained program
  // passing on its own items): the new copies are made before the old ones
  // go.
  PendingChain next;
  next.target = entry;
  next.described = descriptions != nullptr;
  const ProgramDescriptor* receiver =
      entry->descriptor ? entry->descriptor : descriptor_for(entry->address);
  for (int32_t i = 0; i < count; ++i) {
    const LinkageItem* d = descriptions && static_cast<uint32_t>(i) < descriptions->count
                               ? &descriptions->items[i]
                               : nullptr;
    if (next.described) next.descriptions.push_back(d ? *d : LinkageItem{0, 0});
    // An item the caller does not describe is copied for the length the
    // target's linkage section gives it; one that neither side describes
    // cannot be copied and arrives omitted, never as an address into the
    // caller's frame, which is gone by then.
    uint32_t length = 0;
    if (d) {
      length = d->length;
    } else if (receiver && receiver->linkage && static_cast<uint32_t>(i) < receiver->linkage_count &&
               !(receiver->linkage[i].flags & kByValue)) {
      length = receiver->linkage[i].length;
    }
    if ((!d && length == 0) || !params[i]) {
      if (d && (d->flags & kByValue)) {
        next.copies.emplace_back((d->length + 3) / 4 + 1, 0);
        next.params.push_back(next.copies.back().data());
      } else {
        next.params.push_back(nullptr);
      }
      continue;
    }
    // By value: the content at params[i] is copied and stays a value; by
    // reference: the item's content is copied and its copy is passed.
    std::vector<uint32_t> words((length + 3) / 4 + 1, 0);
    std::memcpy(words.data(), params[i], length);
    next.copies.push_back(std::move(words));
    next.params.push_back(next.copies.back().data());
  }
  next.params.push_back(nullptr);
  pending() = std::move(next);
  continue_at_main_jump(chain_routine);
}

}  // namespace qx::rt
