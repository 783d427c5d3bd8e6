// The run unit's shared area: memory shared by the processes of one run
// unit, in the named mapping "/SHAREMEM/QXSHM/%08X" guarded by the named
// mutex "/SEM32/QXSHM/%08X" (%08X: the run-unit identifier). Its layout and
// block operations are in shared_area_blocks.h.
//
// A process attaches on first use: it opens the area, or creates it with
// the shared_memory_segment_size setting and formats it, and adds its
// process record; at the end of the run (terminator 5) it removes the record
// and detaches. The last process to detach removes the mapping and the
// mutex. Every operation holds the mutex for its duration.
//
// Results are the run-time's numbers: 0 success, 157 no free block large
// enough (or the directory node cannot be had), 118 name not defined, 200
// the area can neither be created nor opened, 202 the run unit has no
// identifier, 181 a parameter that is not what it must be (an address that
// is not a block in use or not inside the area, a name that is empty or
// longer than 255 characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/shared_memory.h"
#include "runtime/rt_error.h"

namespace qx::lib {

constexpr int32_t kSharedNoRoom = rt::kErrorMemoryLimit;
constexpr int32_t kSharedNameUndefined = rt::kErrorNameUndefined;
constexpr int32_t kSharedUnavailable = rt::kErrorInternal;
constexpr int32_t kSharedNoRunUnit = rt::kErrorNoRunUnit;
constexpr int32_t kSharedBadParameter = rt::kErrorBadParameter;

// The OS names of a run unit's area and of its mutex.
std::string shared_area_name(uint32_t run_unit);
// What the names of every run unit's area and mutex begin with.
std::string shared_area_name_prefix();
std::string shared_area_mutex_name_prefix();
std::string shared_area_mutex_name(uint32_t run_unit);

// One process's attachment to one run unit's area.
class SharedArea {
 public:
  SharedArea() = default;
  ~SharedArea() { detach(); }
  SharedArea(const SharedArea&) = delete;
  SharedArea& operator=(const SharedArea&) = delete;

  // Opens the area of `run_unit`, or creates it with `size` bytes (at least
  // 8192 are used), and adds this process's record. `*existed` tells which.
  // 0, 200 when neither works, 202 for run unit 0, 157 when the process
  // record does not fit (nothing stays attached then).
  int32_t attach(uint32_t run_unit, uint32_t size, bool* existed = nullptr);

  // Removes this process's record and closes the area (nothing when not
  // attached).
  void detach();

  bool attached() const { return memory_.is_open(); }

  // A block of `size` bytes: its data address in `*data`; 0 or 157.
  int32_t allocate(uint32_t size, void** data);

  // Frees the block at `data`: 0, or 181 when it is not a block in use.
  int32_t free(void* data);

  // Defines `name` as `address` (null for none; else it must lie inside
  // the area): 0, 157 or 181.
  int32_t define_name(const char* name, void* address);

  // The address defined for `name` (null for none): 0 or 118.
  int32_t lookup_name(const char* name, void** address);

  // The 80-byte common area.
  void* common_area() const;

  // Process records in the area, for tests and diagnostics.
  uint32_t process_count();

 private:
  platform::SharedMemory memory_;
  platform::NamedMutex mutex_;
  uint32_t size_ = 0;
  uint32_t pid_ = 0;
};

// --- This process's area, for the memory routines and the run-time. ---
// Each attaches on first use to the area of the run unit the registry gave
// this process (run_unit_registry.h), with the configured size.

int32_t shared_area_attach(bool* existed = nullptr);
// The 80-byte common area of this process's run unit, or null when the
// area cannot be had.
void* shared_common_area();
int32_t shared_area_allocate(uint32_t size, void** data);
int32_t shared_area_free(void* data);
int32_t shared_area_define_name(const char* name, void* address);
// 202 when the run unit has no identifier.
int32_t shared_area_lookup_name(const char* name, void** address);
// The common area, or null when the area cannot be attached.
void* shared_area_common();
// Removes this process's record and detaches (the end of the run).
void shared_area_release_process();

// The allocate and free operations of CBL_ALLOC_MEM flag 1, in the form of
// the hooks of run_unit_shared_memory_hooks.h (set_shared_memory_hooks):
// allocate gives 0 and the block's address in `*data`, 157 when no block
// is large enough, 200 when the area cannot be attached; free releases a
// block of this process's area and ignores any other address.
int32_t shared_memory_allocate(size_t size, void** data);
void shared_memory_free(void* data);

}  // namespace qx::lib
