// CBL_ALLOC_MEM and CBL_FREE_MEM.
//
// A block carries one 4-byte owner word in front of the caller's data: the
// owner list it belongs to, or 0 for a block in the per-run-unit shared
// memory. Flags: bit 0 (1) shared memory; bits 2 (4) and 3 (8) choose the
// owner list:
//   neither: the current program's list (released when it is cancelled),
//            the run unit's list when no program is active;
//   4:       the run unit's list;
//   8:       the list of the current program's group (the module it came
//            from), the process-wide list when no program is active;
//   4 and 8: the process-wide list.
// Whatever is still allocated is freed at the end of the run (terminator
// 5), each block's release routine run first.
#pragma once

#include <cstdint>

#include "library/tracked_memory.h"

namespace qx::lib {

constexpr uint32_t kAllocShared = 1;
constexpr uint32_t kAllocRunUnit = 4;
constexpr uint32_t kAllocGroup = 8;

// CBL_ALLOC_MEM with a release routine (run-time internal users).
int32_t alloc_mem(void** address, uint32_t size, uint32_t flags, CleanupAction release);

// The owner list that `flags` choose now.
OwnerList* owner_list_for(uint32_t flags);

// Frees every list's blocks (the end of the run).
void release_all_memory();

}  // namespace qx::lib

extern "C" {
// 0 with `*address` set; 181 for bit 0 with bit 2 or 3; 157 when no
// memory can be had; with bit 0 the shared memory's result.
int32_t CBL_ALLOC_MEM(void** address, uint32_t size, uint32_t flags);
// Frees a block of CBL_ALLOC_MEM; the result is always 0.
int32_t CBL_FREE_MEM(void* address);
}
