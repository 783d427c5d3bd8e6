/*
 * Hands out numbered slots for open files and turns a slot and check value back into the open-file
 * block.
 */
#include "filehandler/module/handle_table.h"

namespace qx::fh::module {

uint16_t HandleTable::allocate(OpenFile* file, uint16_t* check) {
  size_t i = 0;
  while (i < entries_.size() && entries_[i].in_use) ++i;
  // Growing may move the entries, so the reference is taken afterwards; i is then the first new
  // entry.
  if (i == entries_.size()) entries_.resize(entries_.size() + kSlotsPerBlock);
  Entry& e = entries_[i];
  e.in_use = true;
  e.file = file;
  ++e.check;
  if (e.check == 0) e.check = 1;  // 0 is the check value of a closed FCD
  *check = e.check;
  return static_cast<uint16_t>(i + 1);
}

OpenFile* HandleTable::find(uint16_t slot, uint16_t check) const {
  // Slot 0 must be refused before slot - 1 is used as an index.
  if (slot == 0 || slot > entries_.size()) return nullptr;
  const Entry& e = entries_[slot - 1];
  return e.in_use && e.check == check ? e.file : nullptr;
}

void HandleTable::release(uint16_t slot) {
  if (slot == 0 || slot > entries_.size()) return;
  entries_[slot - 1].in_use = false;
  entries_[slot - 1].file = nullptr;
}

}  // namespace qx::fh::module
