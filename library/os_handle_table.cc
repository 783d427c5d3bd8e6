/*
 * Keeps one process-wide array of slots, each with an OS handle and a cached position, beside a
 * parallel array of lock counts. The first acquire_slot or slot_handle call builds the table;
 * until then the other calls see it empty and take any slot number as invalid. Freed slots are
 * chained through next_free and reused last in, first out.
 */
#include "library/os_handle_table.h"

#include <new>
#include <vector>

namespace qx::lib {

namespace {

constexpr int32_t kGrowth = 255;

struct Slot {
  platform::Handle handle;
  int32_t position;
  int32_t next_free;
};

struct Table {
  std::vector<Slot> slots;
  std::vector<int16_t> lock_counts;
  int32_t free_head = -1;
  int32_t next_unused = 3;
};

Table& table() {
  static Table t;
  return t;
}

bool grow(Table& t) {
  try {
    size_t n = t.slots.size() + kGrowth;
    t.slots.resize(n, Slot{platform::kNoHandle, -1, -1});
    t.lock_counts.resize(n, -1);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

Table* ready() {
  Table& t = table();
  if (t.slots.empty()) {
    if (!grow(t)) return nullptr;
    for (int i = 0; i < 3; ++i) {
      t.slots[i].handle = platform::std_handle(static_cast<platform::StdStream>(i));
      t.lock_counts[i] = 0;
    }
  }
  return &t;
}

bool valid(const Table& t, int32_t slot) {
  return slot >= 0 && static_cast<size_t>(slot) < t.slots.size();
}

}  // namespace

int32_t acquire_slot(platform::Handle handle) {
  Table* t = ready();
  if (!t) return kNoSlot;
  int32_t slot;
  // A freed slot is preferred, so growth happens only when the list is empty. With 255 slots,
  // handing out slot 254 first grows the table to 510, since 254 + 1 reaches the size.
  if (t->free_head != -1) {
    slot = t->free_head;
    t->free_head = t->slots[slot].next_free;
  } else {
    // Grow while one never-used slot is still left, so the table is never full.
    if (static_cast<size_t>(t->next_unused) + 1 >= t->slots.size() && !grow(*t)) return kNoSlot;
    slot = t->next_unused++;
  }
  t->slots[slot] = Slot{handle, kNoCachedPosition, -1};
  t->lock_counts[slot] = 0;
  return slot;
}

void release_slot(int32_t slot) {
  Table& t = table();
  // The test for an empty handle also stops a second release, which would link the slot to itself
  // and make the free list circular. The lock count stays as it is until the slot is taken again.
  if (slot < 3 || !valid(t, slot) || t.slots[slot].handle == platform::kNoHandle) return;
  t.slots[slot] = Slot{platform::kNoHandle, kNoCachedPosition, t.free_head};
  t.free_head = slot;
}

platform::Handle slot_handle(int32_t slot) {
  Table* t = ready();
  if (!t || !valid(*t, slot)) return platform::kNoHandle;
  return t->slots[slot].handle;
}

int32_t slot_position(int32_t slot) {
  Table& t = table();
  return valid(t, slot) ? t.slots[slot].position : kNoCachedPosition;
}

void set_slot_position(int32_t slot, int32_t position) {
  Table& t = table();
  if (valid(t, slot)) t.slots[slot].position = position;
}

// Callers change the count in place through the reference. It points into a vector, so it must not
// be kept across acquire_slot, which may grow the table.
int16_t& slot_lock_count(int32_t slot) {
  static int16_t none = -1;
  Table& t = table();
  if (!valid(t, slot)) {
    none = -1;
    return none;
  }
  return t.lock_counts[slot];
}

int32_t slot_capacity() { return static_cast<int32_t>(table().slots.size()); }

}  // namespace qx::lib
