/*
 * Picks an owner list from the flags and the active program, allocates the block with room for the
 * owner word and returns the address just behind it. Freeing steps back over that word and uses it
 * to choose between the tracked list and the shared-memory hook. Whole lists are released when a
 * program is cancelled or at the terminator, and release routines wait in a side map keyed by the
 * caller's address.
 */
#include "library/memory_routines.h"

#include <cstring>
#include <map>

#include "library/run_unit_shared_memory_hooks.h"
#include "runtime/cancel.h"
#include "runtime/loaded_programs.h"
#include "runtime/program_table.h"
#include "runtime/registration.h"
#include "runtime/rt_error.h"

namespace qx::lib {

namespace {

constexpr size_t kOwnerWord = 4;

// Blocks refer to their list by address. Map nodes do not move, so adding programs or groups
// leaves those addresses valid.
struct MemoryOwners {
  OwnerList run_unit;
  OwnerList process;
  std::map<const rt::LoadedProgram*, OwnerList> programs;
  std::map<const void*, OwnerList> groups;  // by the program's library (null: the executable)
};

MemoryOwners& owners() {
  static MemoryOwners o;
  return o;
}

// Release routines of blocks that have one, by the caller's address.
std::map<void*, CleanupAction>& release_routines() {
  static std::map<void*, CleanupAction> m;
  return m;
}

// The tracked block's cleanup: calls the release routine with the
// caller's address, behind the owner word.
void run_release_routine(void* block) {
  void* address = static_cast<uint8_t*>(block) + kOwnerWord;
  auto it = release_routines().find(address);
  if (it == release_routines().end()) return;
  CleanupAction release = it->second;
  // The routine is copied out and its entry erased before the call, so a release routine that
  // itself allocates or frees finds the map consistent.
  release_routines().erase(it);
  release(address);
}

void release_program_memory(const rt::LoadedProgram* program) {
  auto it = owners().programs.find(program);
  if (it == owners().programs.end()) return;
  // The blocks go first, because their owner words refer to the list inside the map node erased
  // next.
  release_owner_list(&it->second);
  owners().programs.erase(it);
}

void register_cancel_listener() { rt::add_cancel_listener_after(release_program_memory); }
QX_INITIALISER(register_cancel_listener, 20);

void release_memory_terminator() { release_all_memory(); }
QX_TERMINATOR(release_memory_terminator, 5);

}  // namespace

OwnerList* owner_list_for(uint32_t flags) {
  MemoryOwners& o = owners();
  rt::ActivationRecord* current = rt::current_activation();
  const rt::LoadedProgram* program = current ? current->program : nullptr;
  bool run_unit = flags & kAllocRunUnit;
  bool group = flags & kAllocGroup;
  if (run_unit && group) return &o.process;
  if (run_unit) return &o.run_unit;
  if (group) {
    if (!program) return &o.process;
    return &o.groups[program->entry ? static_cast<const void*>(program->entry->library) : nullptr];
  }
  // Indexing the map creates a program's list at its first allocation.
  return program ? &o.programs[program] : &o.run_unit;
}

int32_t alloc_mem(void** address, uint32_t size, uint32_t flags, CleanupAction release) {
  if (flags & kAllocShared) {
    if (flags & (kAllocRunUnit | kAllocGroup)) return rt::kErrorBadParameter;
    void* block = nullptr;
    // The owner word must fit on top of the size: in 32 bits, 0xFFFFFFFE + 4 would wrap to a
    // request for 2 bytes.
    if (size > UINT32_MAX - kOwnerWord) return rt::kErrorMemoryLimit;
    int32_t result = shared_allocate_hook()(size + kOwnerWord, &block);
    if (result != 0) return result;
    // A zero owner word is how CBL_FREE_MEM recognises a shared block.
    std::memset(block, 0, kOwnerWord);
    *address = static_cast<uint8_t*>(block) + kOwnerWord;
    return 0;
  }
  OwnerList* list = owner_list_for(flags);
  if (size > UINT32_MAX - kOwnerWord) return rt::kErrorMemoryLimit;
  // The tracked cleanup receives the start of the block, while the caller's routine expects the
  // address behind the owner word, so run_release_routine stands between them.
  void* block = allocate_tracked(list, size + kOwnerWord, release ? run_release_routine : nullptr);
  if (!block) return rt::kErrorMemoryLimit;
  std::memcpy(block, &list, kOwnerWord);
  *address = static_cast<uint8_t*>(block) + kOwnerWord;
  if (release) release_routines()[*address] = release;
  return 0;
}

void release_all_memory() {
  MemoryOwners& o = owners();
  for (auto& p : o.programs) release_owner_list(&p.second);
  o.programs.clear();
  for (auto& g : o.groups) release_owner_list(&g.second);
  o.groups.clear();
  release_owner_list(&o.run_unit);
  release_owner_list(&o.process);
}

}  // namespace qx::lib

extern "C" int32_t CBL_ALLOC_MEM(void** address, uint32_t size, uint32_t flags) {
  return qx::lib::alloc_mem(address, size, flags, nullptr);
}

extern "C" int32_t CBL_FREE_MEM(void* address) {
  if (!address) return 0;
  uint8_t* block = static_cast<uint8_t*>(address) - qx::lib::kOwnerWord;
  qx::lib::OwnerList* list;
  std::memcpy(&list, block, sizeof list);
  if (list)
    qx::lib::free_tracked(list, block, true);
  else
    qx::lib::shared_free_hook()(block);
  return 0;
}
