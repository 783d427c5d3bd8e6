/*
 * Keeps a table of processes in shared memory as two linked lists, entries in use and freed
 * entries, joined by byte offsets because each process may map the area at a different address.
 * The public methods take the named mutex and then call the _locked helpers, which rely on the
 * caller holding it. At start-up the initialiser joins this process and caches its run unit and
 * handle for the accessors at the end; the terminator removes the entry and closes the registry.
 */
#include "library/run_unit_registry.h"

#include <cstring>

#include "library/shared_area.h"
#include "platform/process.h"
#include "runtime/registration.h"
#include "runtime/rt_error.h"

namespace qx::lib {

namespace {

// Header fields.
constexpr uint32_t kFirst = 0;
constexpr uint32_t kFreeList = 4;
constexpr uint32_t kNeverUsed = 8;
constexpr uint32_t kCount = 12;
constexpr uint32_t kCapacity = 16;
// Entry fields.
constexpr uint32_t kNext = 0;
constexpr uint32_t kPrev = 4;
constexpr uint32_t kRunUnit = 8;
constexpr uint32_t kKey = 12;
constexpr uint32_t kReserved = 16;
constexpr uint32_t kHandle = 20;

class Registry {
 public:
  explicit Registry(uint8_t* base) : base_(base) {}
  // Copying through memcpy keeps the access free of alignment and aliasing assumptions about the
  // mapped bytes.
  uint32_t get(uint32_t offset) const {
    uint32_t v;
    std::memcpy(&v, base_ + offset, 4);
    return v;
  }
  void put(uint32_t offset, uint32_t v) { std::memcpy(base_ + offset, &v, 4); }
  // Whether `offset` is the start of an entry (nothing from the area is
  // trusted further than this).
  static bool is_entry(uint32_t offset) {
    // Valid offsets run 20, 44, 68 and so on up to 4796 (4820 - 24), which makes 200 entries.
    // Offset 0 fails the first test, so it serves as the end of a list. That test also keeps the
    // subtraction below from wrapping.
    return offset >= kRegistryHeaderSize && offset <= kRegistrySize - kRegistryEntrySize &&
           (offset - kRegistryHeaderSize) % kRegistryEntrySize == 0;
  }

 private:
  uint8_t* base_;
};

}  // namespace

// Does nothing when the mapping is already open. A failure closes the mutex again, so a later call
// starts from the beginning.
int RunUnitRegistry::open() {
  if (memory_.is_open()) return 0;
  bool mutex_existed = false;
  if (platform::NamedMutex::create(mutex_name_, true, &mutex_, &mutex_existed) != platform::kOk)
    return kRegistryMutexFailed;
  // A mutex this call created is already owned; an existing one is waited for.
  if (mutex_existed && mutex_.wait() != platform::kOk) {
    mutex_.close();
    return kRegistryMapFailed;
  }
  bool existed = false;
  platform::OsError err =
      platform::SharedMemory::create(area_name_, kRegistrySize, &memory_, &existed);
  // Only the creator writes the header, and it still owns the mutex here, so another process that
  // waits for the mutex finds the fields complete.
  if (err == platform::kOk && !existed) {
    Registry r(static_cast<uint8_t*>(memory_.data()));
    r.put(kFirst, 0);
    r.put(kFreeList, 0);
    r.put(kNeverUsed, kRegistryHeaderSize);
    r.put(kCount, 0);
    r.put(kCapacity, kRegistryCapacity);
  }
  mutex_.release();
  if (err != platform::kOk) {
    mutex_.close();
    return mutex_existed ? kRegistryMapFailed : kRegistryMemoryFailed;
  }
  return 0;
}

uint32_t RunUnitRegistry::find_locked(uint32_t pid) {
  Registry r(static_cast<uint8_t*>(memory_.data()));
  // At most 200 steps are taken, so a damaged list that loops back on itself still ends the
  // search.
  uint32_t steps = kRegistryCapacity;
  for (uint32_t e = r.get(kFirst); Registry::is_entry(e) && steps--; e = r.get(e + kNext))
    if (r.get(e + kKey) == pid) return e;
  return 0;
}

// Reuses a freed entry first and otherwise takes the next never-used one. The new entry goes to
// the head of the list, so with duplicate keys the search finds the latest addition.
int RunUnitRegistry::add_locked(uint32_t key, uint32_t run_unit, uint32_t handle) {
  Registry r(static_cast<uint8_t*>(memory_.data()));
  uint32_t e = r.get(kFreeList);
  if (Registry::is_entry(e)) {
    r.put(kFreeList, r.get(e + kNext));
  } else {
    e = r.get(kNeverUsed);
    // After the 200th entry the never-used offset is 4820, which is no entry start, so a full
    // table is refused before any field has changed.
    if (!Registry::is_entry(e)) return kRegistryMemoryFailed;
    r.put(kNeverUsed, e + kRegistryEntrySize);
  }
  uint32_t first = r.get(kFirst);
  r.put(e + kNext, Registry::is_entry(first) ? first : 0);
  r.put(e + kPrev, 0);
  r.put(e + kRunUnit, run_unit);
  r.put(e + kKey, key);
  r.put(e + kReserved, 0);
  r.put(e + kHandle, handle);
  if (Registry::is_entry(first)) r.put(first + kPrev, e);
  r.put(kFirst, e);
  r.put(kCount, r.get(kCount) + 1);
  return 0;
}

// Without a valid previous entry, the entry is the head, and the header's first field moves to its
// successor. Both neighbours are read up front because the next field is then reused as the
// free-list link.
void RunUnitRegistry::unlink_locked(uint32_t e) {
  Registry r(static_cast<uint8_t*>(memory_.data()));
  uint32_t prev = r.get(e + kPrev), next = r.get(e + kNext);
  if (Registry::is_entry(prev))
    r.put(prev + kNext, next);
  else
    r.put(kFirst, next);
  if (Registry::is_entry(next)) r.put(next + kPrev, prev);
  r.put(e + kNext, r.get(kFreeList));
  r.put(e + kPrev, 0);
  r.put(e + kKey, 0);
  r.put(kFreeList, e);
  // The test keeps the unsigned count from wrapping below 0.
  if (r.get(kCount) > 0) r.put(kCount, r.get(kCount) - 1);
}

void RunUnitRegistry::drop_ended_locked() {
  Registry r(static_cast<uint8_t*>(memory_.data()));
  uint32_t steps = kRegistryCapacity;
  for (uint32_t e = r.get(kFirst); Registry::is_entry(e) && steps--;) {
    // The successor must be read before unlinking, which redirects the entry's next field into the
    // free list; following it afterwards would leave the list in use.
    uint32_t next = r.get(e + kNext);
    if (!running_(r.get(e + kKey))) unlink_locked(e);
    e = next;
  }
}

int RunUnitRegistry::join(uint32_t pid, uint32_t* run_unit, uint32_t* handle) {
  if (int err = open()) return err;
  platform::MutexHold held(mutex_);
  if (!held.ok()) return kRegistryMapFailed;
  // Dropping ended processes first can free room in a full table for the entry added below.
  drop_ended_locked();
  Registry r(static_cast<uint8_t*>(memory_.data()));
  if (uint32_t e = find_locked(pid)) {
    *run_unit = r.get(e + kRunUnit);
    *handle = r.get(e + kHandle);
    // The handle is handed over once: a second join by the same process gets 0.
    r.put(e + kHandle, 0);
    r.put(e + kReserved, 0);
    return 0;
  }
  *run_unit = pid;
  *handle = 0;
  return add_locked(pid, pid, 0);
}

// Does not look for an existing entry with the same key and does not drop ended processes, unlike
// join.
int RunUnitRegistry::add(uint32_t key, uint32_t run_unit, uint32_t handle) {
  if (int err = open()) return err;
  platform::MutexHold held(mutex_);
  if (!held.ok()) return kRegistryMapFailed;
  return add_locked(key, run_unit, handle);
}

// Does not open the registry: without an open mapping there is nothing to remove, and the result
// is false.
bool RunUnitRegistry::leave(uint32_t pid) {
  if (!memory_.is_open()) return false;
  platform::MutexHold held(mutex_);
  if (!held.ok()) return false;
  uint32_t e = find_locked(pid);
  if (!e) return false;
  unlink_locked(e);
  return true;
}

bool RunUnitRegistry::find(uint32_t pid, RegistryEntry* entry) {
  if (!memory_.is_open()) return false;
  platform::MutexHold held(mutex_);
  if (!held.ok()) return false;
  uint32_t e = find_locked(pid);
  if (!e) return false;
  Registry r(static_cast<uint8_t*>(memory_.data()));
  *entry =
      RegistryEntry{r.get(e + kRunUnit), r.get(e + kKey), r.get(e + kReserved), r.get(e + kHandle)};
  return true;
}

uint32_t RunUnitRegistry::count() {
  if (!memory_.is_open()) return 0;
  platform::MutexHold held(mutex_);
  return Registry(static_cast<uint8_t*>(memory_.data())).get(kCount);
}

void RunUnitRegistry::close() {
  memory_.close();
  mutex_.close();
}

// --- This process in the machine-wide registry. ---

namespace {

struct ProcessMembership {
  RunUnitRegistry registry{RunUnitRegistry::kAreaName, RunUnitRegistry::kMutexName};
  uint32_t run_unit = 0;
  uint32_t handle = 0;
};

// A function-local static is built on first use, so initialisers and accessors can call this
// without depending on static construction order.
ProcessMembership& membership() {
  static ProcessMembership m;
  return m;
}

void join_registry() {
  ProcessMembership& m = membership();
  // What killed run units left: their areas stay in some OSes until the
  // very name is opened again.
  platform::remove_abandoned_shared_objects(shared_area_name_prefix());
  platform::remove_abandoned_shared_objects(shared_area_mutex_name_prefix());
  uint32_t pid = platform::process_id();
  uint32_t run_unit = 0, handle = 0;
  // On failure the view is closed before the error is raised, so no mapping or mutex stays open.
  if (int err = m.registry.join(pid, &run_unit, &handle)) {
    m.registry.close();
    rt::raise_error(err);
  }
  m.run_unit = run_unit;
  m.handle = handle;
}

void leave_registry() {
  ProcessMembership& m = membership();
  m.registry.leave(platform::process_id());
  m.registry.close();
  m.run_unit = 0;
}

QX_INITIALISER(join_registry, 1000);
QX_TERMINATOR(leave_registry, 1000);

}  // namespace

uint32_t run_unit_id() { return membership().run_unit; }

uint32_t handed_over_handle() { return membership().handle; }

}  // namespace qx::lib
