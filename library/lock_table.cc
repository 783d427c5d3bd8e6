/*
 * Keeps lock entries in one vector that is scanned from the front, with a per-slot count held by
 * the handle table and a running total. Recording checks the count and existing cover, then fills
 * a free entry; removal marks entries free for reuse and the vector never shrinks. Entries, slot
 * count and total have to change together.
 */
#include "library/lock_table.h"

#include <limits>
#include <new>
#include <vector>

#include "library/os_handle_table.h"

namespace qx::lib {

namespace {

constexpr size_t kGrowth = 100;
constexpr int32_t kFree = -1;

struct Entry {
  int32_t slot;
  uint32_t offset;
  uint32_t length;
};

struct Table {
  std::vector<Entry> entries;
  int32_t total = 0;
};

Table& table() {
  static Table t;
  return t;
}

bool covers(const Entry& e, int32_t slot, uint32_t offset) {
  // Subtracting avoids the wrap of offset + length: an entry at 0xFFFFFFF0 with length 0x20 still
  // covers 0xFFFFFFFF.
  return e.slot == slot && e.length != 0 && offset >= e.offset && offset - e.offset < e.length;
}

// A free entry, growing the table by kGrowth entries when none is left.
Entry* free_entry(Table& t) {
  for (Entry& e : t.entries)
    if (e.slot == kFree) return &e;
  size_t used = t.entries.size();
  try {
    t.entries.resize(used + kGrowth, Entry{kFree, 0, 0});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return &t.entries[used];
}

}  // namespace

bool lock_table_covers(int32_t slot, uint32_t offset) {
  for (const Entry& e : table().entries)
    if (covers(e, slot, offset)) return true;
  return false;
}

RecordResult lock_table_record(int32_t slot, LockRegion region) {
  int16_t& count = slot_lock_count(slot);
  // Only the first byte of the region is tested, so one that starts before a held lock and runs
  // into it is still recorded.
  if (region.length == 0 || count < 0 || lock_table_covers(slot, region.offset))
    return RecordResult::kNotRecorded;
  if (count == std::numeric_limits<int16_t>::max()) return RecordResult::kNoRoom;
  Table& t = table();
  Entry* e = free_entry(t);
  if (!e) return RecordResult::kNoRoom;
  *e = Entry{slot, region.offset, region.length};
  ++count;
  ++t.total;
  return RecordResult::kRecorded;
}

bool lock_table_remove_covering(int32_t slot, uint32_t offset) {
  Table& t = table();
  for (Entry& e : t.entries) {
    if (!covers(e, slot, offset)) continue;
    e.slot = kFree;
    int16_t& count = slot_lock_count(slot);
    // A count of -1 marks a closed slot and must survive, so only positive counts go down.
    if (count > 0) --count;
    --t.total;
    return true;
  }
  return false;
}

void lock_table_release_slot(int32_t slot, int16_t final_count,
                             void (*unlock)(LockRegion region, void* context), void* context) {
  Table& t = table();
  for (Entry& e : t.entries) {
    // Without the kFree test, slot -1 would match the free entries and drive the total down.
    if (e.slot != slot || slot == kFree) continue;
    // The callback runs while the vector is being walked, so it must not record locks: growth
    // would invalidate the loop.
    if (unlock) unlock(LockRegion{e.offset, e.length}, context);
    e.slot = kFree;
    --t.total;
  }
  slot_lock_count(slot) = final_count;
}

int32_t lock_table_slot_count(int32_t slot) {
  int32_t n = 0;
  for (const Entry& e : table().entries)
    if (e.slot == slot && slot != kFree) ++n;
  return n;
}

int32_t lock_table_total() { return table().total; }

}  // namespace qx::lib
