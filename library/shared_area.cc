/*
 * Attaches a process to its run unit's shared area and passes block, name and process-record
 * operations to SharedAreaView under the area's mutex. The class handles one attachment; the free
 * functions below work on a single process-wide instance that attaches when first needed, using
 * the identifier from the registry. Addresses are turned into offsets from the mapping's base
 * before they are stored, since another process may map the area elsewhere. The terminator
 * detaches at the end of the run.
 */
#include "library/shared_area.h"

#include <cstdio>
#include <cstring>

#include "library/run_unit_registry.h"
#include "library/shared_area_blocks.h"
#include "platform/process.h"
#include "runtime/registration.h"
#include "runtime/tunable_settings.h"

namespace qx::lib {

namespace {

constexpr uint32_t kMinimumSize = 8192;

constexpr const char* kAreaPrefix = "/SHAREMEM/QXSHM/";
constexpr const char* kMutexPrefix = "/SEM32/QXSHM/";

// The identifier is written as eight upper-case hex digits: 4660 gives a name ending in 00001234.
std::string name_with_id(const char* prefix, uint32_t run_unit) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%08X", prefix, static_cast<unsigned>(run_unit));
  return text;
}

}  // namespace

std::string shared_area_name(uint32_t run_unit) { return name_with_id(kAreaPrefix, run_unit); }

std::string shared_area_mutex_name(uint32_t run_unit) { return name_with_id(kMutexPrefix, run_unit); }

// The registry's start-up code uses both prefixes to clear the objects of ended run units.
std::string shared_area_name_prefix() { return kAreaPrefix; }

std::string shared_area_mutex_name_prefix() { return kMutexPrefix; }

// Any earlier attachment is given up first, even if the new one then fails. The size matters only
// when this call creates the area; a request for 100 bytes is raised to 8192.
int32_t SharedArea::attach(uint32_t run_unit, uint32_t size, bool* existed) {
  detach();
  if (run_unit == 0) return kSharedNoRunUnit;
  if (size < kMinimumSize) size = kMinimumSize;
  if (platform::NamedMutex::create(shared_area_mutex_name(run_unit), false, &mutex_) !=
      platform::kOk)
    return kSharedUnavailable;
  int32_t result = 0;
  bool was_there = false;
  {
    // Creating, formatting and adding the record happen under one hold, so another process cannot
    // attach to a half-formatted area. The inner block ends the hold before the failure path
    // closes the mutex.
    platform::MutexHold held(mutex_);
    if (!held.ok() || platform::SharedMemory::create(shared_area_name(run_unit), size, &memory_,
                                                     &was_there) != platform::kOk) {
      result = kSharedUnavailable;
    } else {
      uint32_t mapped = static_cast<uint32_t>(memory_.size());
      if (!was_there)
        SharedAreaView(static_cast<uint8_t*>(memory_.data()), size < mapped ? size : mapped)
            .format();
      // The size is read back from the header, so a process that joins an existing area uses the
      // creator's size rather than its own setting.
      size_ = SharedAreaView(static_cast<uint8_t*>(memory_.data()), mapped).recorded_size();
      // Kept so that detach removes the record under the same process id it was added with.
      pid_ = platform::process_id();
      if (size_ < kMinSharedAreaSize)
        result = kSharedUnavailable;
      else if (!SharedAreaView(static_cast<uint8_t*>(memory_.data()), size_)
                    .add_process(pid_, 0, 0))
        result = kSharedNoRoom;
    }
  }
  // Closing the mapping makes attached() false again, so a later first-use call retries.
  if (result != 0) {
    memory_.close();
    mutex_.close();
    size_ = 0;
    return result;
  }
  if (existed) *existed = was_there;
  return 0;
}

// If the mutex cannot be held, the record stays in the area but the mapping is still closed. The
// hold ends before the mutex is closed.
void SharedArea::detach() {
  if (!memory_.is_open()) {
    mutex_.close();
    return;
  }
  {
    platform::MutexHold held(mutex_);
    if (held.ok())
      SharedAreaView(static_cast<uint8_t*>(memory_.data()), size_).remove_process(pid_);
  }
  memory_.close();
  mutex_.close();
  size_ = 0;
}

int32_t SharedArea::allocate(uint32_t size, void** data) {
  if (!attached()) return kSharedUnavailable;
  platform::MutexHold held(mutex_);
  if (!held.ok()) return kSharedUnavailable;
  uint32_t at = SharedAreaView(static_cast<uint8_t*>(memory_.data()), size_).allocate(size);
  // Offset 0 means no block was found; *data is then left unchanged.
  if (!at) return kSharedNoRoom;
  *data = static_cast<uint8_t*>(memory_.data()) + at;
  return 0;
}

int32_t SharedArea::free(void* data) {
  if (!attached()) return kSharedUnavailable;
  uint8_t* base = static_cast<uint8_t*>(memory_.data());
  uint8_t* p = static_cast<uint8_t*>(data);
  // Rejects null and foreign addresses before the subtraction below, whose result then fits in 32
  // bits.
  if (p < base || p >= base + size_) return kSharedBadParameter;
  platform::MutexHold held(mutex_);
  if (!held.ok()) return kSharedUnavailable;
  bool freed = SharedAreaView(base, size_).free(static_cast<uint32_t>(p - base));
  return freed ? 0 : kSharedBadParameter;
}

int32_t SharedArea::define_name(const char* name, void* address) {
  if (!attached()) return kSharedUnavailable;
  // strnlen looks at no more than one character past the limit: 255 characters pass, 256 are
  // refused.
  if (!name || name[0] == 0 || strnlen(name, kMaxSharedName + 1) > kMaxSharedName)
    return kSharedBadParameter;
  uint8_t* base = static_cast<uint8_t*>(memory_.data());
  uint8_t* p = static_cast<uint8_t*>(address);
  if (p && (p < base + kSharedHeaderSize || p >= base + size_)) return kSharedBadParameter;
  // Offset 0 can stand for a null address because the check above refuses addresses inside the
  // header.
  uint32_t target = p ? static_cast<uint32_t>(p - base) : 0;
  platform::MutexHold held(mutex_);
  if (!held.ok()) return kSharedUnavailable;
  return SharedAreaView(base, size_).define_name(name, target) ? 0 : kSharedNoRoom;
}

int32_t SharedArea::lookup_name(const char* name, void** address) {
  if (!attached()) return kSharedUnavailable;
  // A name that could not have been defined is reported as undefined here, not as a bad parameter.
  if (!name || name[0] == 0 || strnlen(name, kMaxSharedName + 1) > kMaxSharedName)
    return kSharedNameUndefined;
  uint8_t* base = static_cast<uint8_t*>(memory_.data());
  platform::MutexHold held(mutex_);
  if (!held.ok()) return kSharedUnavailable;
  // A name stored with offset 0, or with one beyond the area, still succeeds but yields a null
  // address.
  uint32_t target = 0;
  if (!SharedAreaView(base, size_).lookup_name(name, &target)) return kSharedNameUndefined;
  *address = target != 0 && target < size_ ? base + target : nullptr;
  return 0;
}

// The pointer lies in this process's mapping and is valid only until detach.
void* SharedArea::common_area() const {
  return attached() ? static_cast<uint8_t*>(memory_.data()) + kSharedCommonOffset : nullptr;
}

uint32_t SharedArea::process_count() {
  if (!attached()) return 0;
  platform::MutexHold held(mutex_);
  return SharedAreaView(static_cast<uint8_t*>(memory_.data()), size_).process_count();
}

// --- This process's area. ---

namespace {

SharedArea& process_area() {
  static SharedArea area;
  return area;
}

// Attaches on first use; 0 when attached.
int32_t ready(bool* existed = nullptr) {
  // An area already attached is reported as existing, even when this process created it.
  if (process_area().attached()) {
    if (existed) *existed = true;
    return 0;
  }
  uint32_t id = run_unit_id();
  if (id == 0) return kSharedNoRunUnit;
  return process_area().attach(id, rt::shared_memory_segment_size(), existed);
}

}  // namespace

int32_t shared_area_attach(bool* existed) { return ready(existed); }

void* shared_common_area() { return ready() == 0 ? process_area().common_area() : nullptr; }

int32_t shared_area_allocate(uint32_t size, void** data) {
  // Callers of allocate see a missing run unit as an unavailable area, 200 instead of 202.
  if (int32_t err = ready()) return err == kSharedNoRunUnit ? kSharedUnavailable : err;
  return process_area().allocate(size, data);
}

int32_t shared_area_free(void* data) {
  // Freeing does not attach: a process without the area has no block in it to give back.
  if (!process_area().attached()) return kSharedBadParameter;
  return process_area().free(data);
}

int32_t shared_area_define_name(const char* name, void* address) {
  if (int32_t err = ready()) return err;
  return process_area().define_name(name, address);
}

int32_t shared_area_lookup_name(const char* name, void** address) {
  // Tested before ready(), which would return 0 for an attached area even without a run unit.
  if (run_unit_id() == 0) return kSharedNoRunUnit;
  if (int32_t err = ready()) return err;
  return process_area().lookup_name(name, address);
}

void* shared_area_common() { return ready() == 0 ? process_area().common_area() : nullptr; }

void shared_area_release_process() { process_area().detach(); }

int32_t shared_memory_allocate(size_t size, void** data) {
  // Without this test the cast would cut a larger size down: 4294967296 would become 0.
  if (size > UINT32_MAX) return kSharedNoRoom;
  return shared_area_allocate(static_cast<uint32_t>(size), data);
}

// The hook has no result, so a refused address is silently ignored.
void shared_memory_free(void* data) { shared_area_free(data); }

namespace {
QX_TERMINATOR(shared_area_release_process, 5);
}  // namespace

}  // namespace qx::lib
