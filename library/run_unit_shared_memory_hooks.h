// The allocate and free operations of the per-run-unit shared memory.
//
// Until the shared-memory module installs its own (at initialiser 100000,
// when it is linked), both raise run-time error 107 naming "I_SHAREDMEM":
// the module is missing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::lib {

// Allocates `size` bytes in the shared memory into `*data`: 0, or the
// result CBL_ALLOC_MEM returns.
using SharedAllocate = int32_t (*)(size_t size, void** data);
// Frees a block allocated there.
using SharedFree = void (*)(void* data);

void set_shared_memory_hooks(SharedAllocate allocate, SharedFree free);
SharedAllocate shared_allocate_hook();
SharedFree shared_free_hook();

}  // namespace qx::lib
