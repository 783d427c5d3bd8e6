// Named shared memory and named mutexes, shared by the processes of one
// machine.
//
// Names are the system's own (e.g. "/SHAREMEM/QX_RU_MEM32",
// "/SEM32/QX_RU"). Mappings and mutexes share one name space: a name in
// use by the other kind fails with kErrorInvalidHandle.
//
// An object lives while some process has it open; when the last one closes
// it (or ends) it is gone, and the next create makes a fresh one. Memory of
// a fresh area reads as zero bytes.
//
// POSIX backend: each object is a shm_open object whose name is the user id
// of the process, an underscore and the given name without its leading '/',
// every further '/' turned into '_'; for user 1000 "/SEM32/QX_RU" is
// /dev/shm/1000_SEM32_QX_RU. So, as with the per-session names of Win32,
// the objects of different users never meet. A mutex is
// a process-shared robust recursive mutex inside its object. Each object
// records the processes that have it open; the last one to close removes it
// from /dev/shm. An object whose processes all ended without closing it
// (killed, say) is treated as gone: the next create makes it fresh and the
// next open removes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace platform {

// Where the OS keeps the object `name` as a file (POSIX: its path under
// /dev/shm); empty where it keeps none (Win32).
std::string shared_object_path(const std::string& name);

// Removes the objects of this user whose names begin with `prefix` and
// whose processes have all ended without closing them (killed, say), so
// that they do not stay behind until somebody opens that very name. Objects
// still held are left alone. Nothing to do on Win32, where an object goes
// with its last process.
void remove_abandoned_shared_objects(const std::string& prefix);

// A named memory area mapped into this process, readable and writable.
class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory() { close(); }
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Opens the area `name`, creating it with `size` bytes when it does not
  // exist, and maps all of it. `*existed` (when not null) tells whether it
  // existed; an existing area keeps its size and contents. On failure `*out`
  // is left closed.
  static OsError create(const std::string& name, size_t size, SharedMemory* out,
                        bool* existed = nullptr);

  // Opens and maps the existing area `name`; kErrorFileNotFound when there
  // is none. On failure `*out` is left closed.
  static OsError open(const std::string& name, SharedMemory* out);

  // The mapped bytes (null when closed); valid until close.
  void* data() const { return data_; }
  // The mapped size: the created size rounded up to whole 4 KB pages.
  size_t size() const { return size_; }
  bool is_open() const { return data_ != nullptr; }

  // Unmaps the area and closes it; the last process to close it removes it.
  void close();

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  uintptr_t os_ = 0;  // backend state
};

// A named mutex: one thread of one process owns it at a time. The owner may
// wait on it again (each wait needs its release). When the owning thread
// ends without releasing it, the next waiter gets it, told it was abandoned.
class NamedMutex {
 public:
  static constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

  NamedMutex() = default;
  ~NamedMutex() { close(); }
  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Opens the mutex `name`, creating it when it does not exist. A mutex this
  // call creates is owned by the calling thread when `initially_owned`; an
  // existing one is only opened (not owned). `*existed` (when not null)
  // tells which. On failure `*out` is left closed.
  static OsError create(const std::string& name, bool initially_owned, NamedMutex* out,
                        bool* existed = nullptr);

  // Opens the existing mutex `name`; kErrorFileNotFound when there is none.
  static OsError open(const std::string& name, NamedMutex* out);

  // Waits until the calling thread owns the mutex, at most `timeout_ms`
  // milliseconds (0 tries once). kOk when owned; kErrorWaitTimeout when
  // the time ran out. `*abandoned` (when not null) is set to whether the
  // previous owner ended without releasing it (ownership is granted then too).
  OsError wait(uint32_t timeout_ms = kWaitForever, bool* abandoned = nullptr);

  // Gives up one level of ownership; kErrorNotOwner when the calling thread
  // does not own it.
  OsError release();

  bool is_open() const { return os_ != 0; }

  // Releases whatever ownership was taken through this object and closes
  // the mutex; the last process to close it removes it.
  void close();

 private:
  uintptr_t os_ = 0;    // backend state
  uint32_t owned_ = 0;  // levels of ownership taken through this object
};

// Owns a named mutex for one scope: waits for it on construction and
// releases it on destruction when the wait succeeded.
class MutexHold {
 public:
  explicit MutexHold(NamedMutex& m) : m_(m), ok_(m.wait() == kOk) {}
  ~MutexHold() {
    if (ok_) m_.release();
  }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;
  bool ok() const { return ok_; }

 private:
  NamedMutex& m_;
  bool ok_;
};

}  // namespace platform
