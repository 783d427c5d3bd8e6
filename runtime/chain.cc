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
  if (!main_jump_reachable() || !entry) return 179;
  if (entry->descriptor && !entry->descriptor->may_start_run_unit) return 179;
  return 0;
}

void chain_to(ProgramTableEntry* entry, int32_t count, void* const* params,
              const ParameterDescriptions* descriptions) {
  if (chain_allowed(entry) != 0) raise_load_error(179, entry ? entry->name.c_str() : "");
  PendingChain& p = pending();
  p = PendingChain();
  p.target = entry;
  p.described = descriptions != nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const LinkageItem* d = descriptions && static_cast<uint32_t>(i) < descriptions->count
                               ? &descriptions->items[i]
                               : nullptr;
    if (p.described) p.descriptions.push_back(d ? *d : LinkageItem{0, 0});
    if (!d) {
      p.params.push_back(params[i]);
      continue;
    }
    // By value: the content at params[i] is copied and stays a value; by
    // reference: the item's content is copied and its copy is passed.
    std::vector<uint32_t> words((d->length + 3) / 4 + 1, 0);
    if (params[i]) std::memcpy(words.data(), params[i], d->length);
    p.copies.push_back(std::move(words));
    p.params.push_back(p.copies.back().data());
  }
  p.params.push_back(nullptr);
  continue_at_main_jump(chain_routine);
}

}  // namespace qx::rt
