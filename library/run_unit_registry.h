// The machine-wide run-unit registry: which run unit each running process of
// the run-time belongs to.
//
// A 4820-byte named mapping "/SHAREMEM/QX_RU_MEM32" guarded by the named
// mutex "/SEM32/QX_RU": a 20-byte header (first entry, free list, first
// never-used byte (20 at first), entry count, capacity 200), then up to 200
// entries of 24 bytes: next, previous, run-unit identifier, key (the
// process the entry is for), reserved (0), handle of a memory block handed
// to that process (0 = none). Offsets from the start of the mapping, native
// byte order.
//
// At start-up (initialiser 1000) a process joins: when an entry is keyed by
// its process id, it belongs to that entry's run unit and takes the handed
// over block's handle (clearing it in the entry); otherwise it adds an
// entry for itself and its run unit is its own process id. At the end
// (terminator 1000) it removes its entry. The first process creates the
// registry; the last to close it removes it. Joining also drops the entries
// of processes that ended without leaving, and removes the run-unit shared
// areas whose processes all ended so.
#pragma once

#include <cstdint>
#include <string>

#include "platform/process.h"
#include "platform/shared_memory.h"
#include "runtime/rt_error.h"

namespace qx::lib {

constexpr uint32_t kRegistrySize = 4820;
constexpr uint32_t kRegistryCapacity = 200;
constexpr uint32_t kRegistryEntrySize = 24;
constexpr uint32_t kRegistryHeaderSize = 20;

// Run-time error numbers of the registry.
constexpr int kRegistryMutexFailed = rt::kErrorInternal;  // the mutex cannot be created
constexpr int kRegistryMemoryFailed = rt::kErrorNoMemory;  // no area, or 200 entries in use
constexpr int kRegistryMapFailed = rt::kErrorInternal;     // an existing one cannot be mapped

struct RegistryEntry {
  uint32_t run_unit;
  uint32_t key;
  uint32_t reserved;
  uint32_t handle;
};

// One process's view of a registry under the given names (the run-time uses
// the standard names; tests use their own).
class RunUnitRegistry {
 public:
  static constexpr const char* kAreaName = "/SHAREMEM/QX_RU_MEM32";
  static constexpr const char* kMutexName = "/SEM32/QX_RU";

  // Tells whether the process with the given id is running.
  using ProcessProbe = bool (*)(uint32_t pid);

  RunUnitRegistry(std::string area_name, std::string mutex_name,
                  ProcessProbe running = platform::process_exists)
      : area_name_(std::move(area_name)), mutex_name_(std::move(mutex_name)), running_(running) {}
  RunUnitRegistry(const RunUnitRegistry&) = delete;
  RunUnitRegistry& operator=(const RunUnitRegistry&) = delete;

  // Opens the registry, creating it when there is none. 0 or one of the
  // run-time error numbers above.
  int open();

  // Joins `pid` (opening the registry first when needed): `*run_unit` and
  // `*handle` receive its run unit and handed-over handle. Entries of
  // processes that have ended without leaving (killed) are dropped first.
  // 0 or an error number above (105 when all 200 entries are in use).
  int join(uint32_t pid, uint32_t* run_unit, uint32_t* handle);

  // Adds an entry that places process `key` in `run_unit` with a handed
  // over `handle` (what a parent does for the child it starts). 0 or 105.
  int add(uint32_t key, uint32_t run_unit, uint32_t handle);

  // Unlinks the entry keyed by `pid` and returns it to the free list; false
  // when there is none.
  bool leave(uint32_t pid);

  // The entry keyed by `pid`; false when there is none.
  bool find(uint32_t pid, RegistryEntry* entry);

  // Entries in use (the header's count).
  uint32_t count();

  // Closes this process's view; the last one to close removes the registry.
  void close();

  bool is_open() const { return memory_.is_open(); }

 private:
  int add_locked(uint32_t key, uint32_t run_unit, uint32_t handle);
  uint32_t find_locked(uint32_t pid);
  void unlink_locked(uint32_t entry);
  void drop_ended_locked();

  std::string area_name_, mutex_name_;
  ProcessProbe running_;
  platform::SharedMemory memory_;
  platform::NamedMutex mutex_;
};

// This process's run-unit identifier: 0 until it has joined the registry.
uint32_t run_unit_id();

// The handle of the memory block handed over to this process (0 = none).
uint32_t handed_over_handle();

}  // namespace qx::lib
