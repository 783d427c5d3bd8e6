/*
 * Keeps a list of memory areas and brings them to a fresh state together, with g_set_up deciding
 * whether a newly registered one waits for the initialiser or is prepared at once.
 */
#include "runtime/run_unit_data.h"

#include <cstring>
#include <vector>

#include "runtime/registration.h"

namespace qx::rt {

namespace {

std::vector<RunUnitBlock>& blocks() {
  static std::vector<RunUnitBlock> list;
  return list;
}

bool g_set_up = false;

void set_up(const RunUnitBlock& b) {
  std::memset(b.area, 0, b.size);
  if (b.construct) b.construct(b.area);
}

void set_up_all() {
  for (const RunUnitBlock& b : blocks()) set_up(b);
  g_set_up = true;
}

// Clearing the flag first turns a repeated call into a no-op, so one set-up never gets two rounds
// of destructors.
void tear_down_all() {
  if (!g_set_up) return;
  g_set_up = false;
  for (const RunUnitBlock& b : blocks())
    if (b.destruct) b.destruct(b.area);
}

QX_INITIALISER(set_up_all, 199);
QX_TERMINATOR(tear_down_all, 199);

}  // namespace

void register_run_unit_block(const RunUnitBlock& block) {
  blocks().push_back(block);
  if (g_set_up) set_up(block);
}

void unregister_run_unit_block(const void* area) {
  std::vector<RunUnitBlock>& list = blocks();
  for (auto it = list.begin(); it != list.end();)
    it = it->area == area ? list.erase(it) : it + 1;
}

void reset_run_unit_blocks() {
  tear_down_all();
  set_up_all();
}

}  // namespace qx::rt
