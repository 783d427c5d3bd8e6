// The handle table: the slot number and check value that tie an FCD to its
// open-file block. Slots are numbered from 1, 19 to a block; a slot's check
// value grows by one each time the slot is handed out, so an FCD kept from
// an earlier use of the slot is recognised as stale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx::fh::module {

struct OpenFile;

class HandleTable {
 public:
  static constexpr uint16_t kSlotsPerBlock = 19;

  // A free slot (a new block when every slot is in use), marked in use for
  // `file`; its number and new check value.
  uint16_t allocate(OpenFile* file, uint16_t* check);
  // The open-file block of a valid (slot, check) pair, else null.
  OpenFile* find(uint16_t slot, uint16_t check) const;
  // Frees a slot; its check value is kept.
  void release(uint16_t slot);
  size_t blocks() const { return entries_.size() / kSlotsPerBlock; }

 private:
  struct Entry {
    bool in_use = false;
    uint16_t check = 0;
    OpenFile* file = nullptr;
  };
  std::vector<Entry> entries_;  // slot n is entries_[n - 1]
};

}  // namespace qx::fh::module
