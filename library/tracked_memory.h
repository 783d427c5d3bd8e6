// The run-time's tracked allocator.
//
// Every block counts its total size (header included) into a running
// total; an allocation that would take the total above the memory limit
// (the "dynamic_memory_limit" tunable, or switch l, copied in at start-up)
// fails. A block is either untracked (a 4-byte header with its total size)
// or tracked in an owner list (a 16-byte header: previous block, next
// block, cleanup action, total size). New blocks go to the front of their
// list.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::lib {

// Called with a tracked block's data address before the block is freed.
using CleanupAction = void (*)(void* data);

struct TrackedHeader {
  TrackedHeader* previous;
  TrackedHeader* next;
  CleanupAction cleanup;
  uint32_t total_size;
};
static_assert(sizeof(TrackedHeader) == 16, "the tracked block header is 16 bytes");

// An owner list: a pointer to its first block.
struct OwnerList {
  TrackedHeader* first = nullptr;
};

// An untracked block of `size` bytes (zeroed on request); null when the
// limit or the system refuses it.
void* allocate_untracked(size_t size, bool zero = false);
// Frees an untracked block (null is ignored).
void free_untracked(void* data);

// A block of `size` bytes at the front of `list`, with `cleanup` (may be
// null); null when refused.
void* allocate_tracked(OwnerList* list, size_t size, CleanupAction cleanup = nullptr,
                       bool zero = false);
// Unlinks a tracked block from `list` and frees it, calling its cleanup
// action first when `run_cleanup`.
void free_tracked(OwnerList* list, void* data, bool run_cleanup = true);

// Grows a block (untracked when `list` is null) to `new_size` bytes, the
// new bytes zeroed on request. A size that is not larger than the block's
// current data size is refused. Returns the (possibly moved) data address,
// or null with the block unchanged.
void* grow_block(OwnerList* list, void* data, size_t new_size, bool zero = false);

// The data size of a block (untracked when `list` is null).
size_t block_size(const OwnerList* list, const void* data);

// Calls every block's cleanup action, then frees every block; the list is
// empty afterwards.
void release_owner_list(OwnerList* list);

// The running total of bytes in use, and the limit.
uint64_t bytes_in_use();
uint32_t memory_limit();
void set_memory_limit(uint32_t limit);

}  // namespace qx::lib
