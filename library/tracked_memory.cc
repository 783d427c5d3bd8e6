/*
 * Puts a header holding the total size before each block from malloc, calloc or realloc, so that
 * freeing and growing can keep g_in_use in step. Each request passes fits before memory is asked
 * for and is added to the total afterwards. A block must be handed back with the list it was made
 * with, or null for an untracked one, because that argument decides whether a 4-byte or a 16-byte
 * header is assumed.
 */
#include "library/tracked_memory.h"

#include <cstdlib>
#include <cstring>

#include "runtime/registration.h"
#include "runtime/tunable_settings.h"

namespace qx::lib {

namespace {

constexpr size_t kUntrackedHeader = 4;
constexpr size_t kTrackedHeader = sizeof(TrackedHeader);

uint64_t g_in_use = 0;
uint32_t g_limit = 2147483647u;

// Whether `total` more bytes fit under the limit (and in 32 bits).
bool fits(size_t payload, size_t header, uint32_t* total) {
  // Tested by subtraction, because payload + header could wrap; g_in_use has 64 bits, which leaves
  // room for the sum below.
  if (payload > UINT32_MAX - header) return false;
  *total = static_cast<uint32_t>(payload + header);
  return g_in_use + *total <= g_limit;
}

void* raw_allocate(uint32_t total, bool zero) {
  return zero ? std::calloc(1, total) : std::malloc(total);
}

TrackedHeader* header_of(void* data) {
  return reinterpret_cast<TrackedHeader*>(static_cast<uint8_t*>(data) - kTrackedHeader);
}

void unlink(OwnerList* list, TrackedHeader* h) {
  // A block without a predecessor is the first one, so the list head moves on instead.
  if (h->previous)
    h->previous->next = h->next;
  else if (list)
    list->first = h->next;
  if (h->next) h->next->previous = h->previous;
}

// The limit from the configuration (after the file and COBSW have set it).
void copy_memory_limit() { set_memory_limit(rt::dynamic_memory_limit()); }
QX_INITIALISER(copy_memory_limit, 231);

}  // namespace

void* allocate_untracked(size_t size, bool zero) {
  uint32_t total;
  if (!fits(size, kUntrackedHeader, &total)) return nullptr;
  auto* block = static_cast<uint8_t*>(raw_allocate(total, zero));
  if (!block) return nullptr;
  std::memcpy(block, &total, sizeof total);
  g_in_use += total;
  return block + kUntrackedHeader;
}

void free_untracked(void* data) {
  if (!data) return;
  uint8_t* block = static_cast<uint8_t*>(data) - kUntrackedHeader;
  uint32_t total;
  std::memcpy(&total, block, sizeof total);
  g_in_use -= total;
  std::free(block);
}

void* allocate_tracked(OwnerList* list, size_t size, CleanupAction cleanup, bool zero) {
  uint32_t total;
  if (!list || !fits(size, kTrackedHeader, &total)) return nullptr;
  auto* h = static_cast<TrackedHeader*>(raw_allocate(total, zero));
  if (!h) return nullptr;
  h->previous = nullptr;
  h->next = list->first;
  h->cleanup = cleanup;
  h->total_size = total;
  if (list->first) list->first->previous = h;
  list->first = h;
  g_in_use += total;
  return reinterpret_cast<uint8_t*>(h) + kTrackedHeader;
}

void free_tracked(OwnerList* list, void* data, bool run_cleanup) {
  if (!data) return;
  TrackedHeader* h = header_of(data);
  unlink(list, h);
  // The block is already off the list but still allocated, so the action can read its data.
  if (run_cleanup && h->cleanup) h->cleanup(data);
  g_in_use -= h->total_size;
  std::free(h);
}

size_t block_size(const OwnerList* list, const void* data) {
  if (list) return header_of(const_cast<void*>(data))->total_size - kTrackedHeader;
  uint32_t total;
  std::memcpy(&total, static_cast<const uint8_t*>(data) - kUntrackedHeader, sizeof total);
  return total - kUntrackedHeader;
}

void* grow_block(OwnerList* list, void* data, size_t new_size, bool zero) {
  if (!data) return nullptr;
  size_t old_size = block_size(list, data);
  if (new_size <= old_size) return nullptr;
  size_t header = list ? kTrackedHeader : kUntrackedHeader;
  uint32_t total;
  // Counts the whole new block while the old one is still in the total: growing 100 untracked
  // bytes to 200 with 104 in use needs a limit of at least 308, though 204 are in use afterwards.
  if (!fits(new_size - old_size, header + old_size, &total)) return nullptr;
  total = static_cast<uint32_t>(new_size + header);
  uint8_t* old_block = static_cast<uint8_t*>(data) - header;
  auto* block = static_cast<uint8_t*>(std::realloc(old_block, total));
  if (!block) return nullptr;
  g_in_use += new_size - old_size;
  if (zero) std::memset(block + header + old_size, 0, new_size - old_size);
  // realloc may have moved the block, so the neighbours or the list head that pointed at its old
  // address are set again.
  if (list) {
    auto* h = reinterpret_cast<TrackedHeader*>(block);
    h->total_size = total;
    if (h->previous)
      h->previous->next = h;
    else
      list->first = h;
    if (h->next) h->next->previous = h;
  } else {
    std::memcpy(block, &total, sizeof total);
  }
  return block + header;
}

void release_owner_list(OwnerList* list) {
  if (!list) return;
  // All cleanups run before the first free, so an action may still read other blocks of the list.
  for (TrackedHeader* h = list->first; h; h = h->next)
    if (h->cleanup) h->cleanup(reinterpret_cast<uint8_t*>(h) + kTrackedHeader);
  TrackedHeader* h = list->first;
  list->first = nullptr;
  while (h) {
    TrackedHeader* next = h->next;
    g_in_use -= h->total_size;
    std::free(h);
    h = next;
  }
}

uint64_t bytes_in_use() { return g_in_use; }
uint32_t memory_limit() { return g_limit; }
void set_memory_limit(uint32_t limit) { g_limit = limit; }

}  // namespace qx::lib
