// Named shared memory and mutexes on Win32: paging-file-backed file
// mappings and named mutexes.
#include <windows.h>

#include "platform/fault.h"
#include "platform/shared_memory.h"

namespace platform {

namespace {

// Lets a fault set for this point stand in for a system failure; kOk means the real call should go
// ahead.
OsError check_fault(FaultPoint point) {
  Fault fault;
  return take_fault(point, &fault) ? fault.error : kOk;
}

HANDLE os(uintptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Maps all of `mapping`; closes it on failure.
OsError map_all(HANDLE mapping, void** data, size_t* size) {
  void* view = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (!view) {
    // Saved before CloseHandle, which may replace the last error.
    DWORD err = ::GetLastError();
    ::CloseHandle(mapping);
    return err;
  }
  // The size is asked of the system because open() is not told it. It comes in whole pages: 100
  // bytes requested with 4096-byte pages gives 4096.
  MEMORY_BASIC_INFORMATION info;
  ::VirtualQuery(view, &info, sizeof info);
  *data = view;
  *size = info.RegionSize;
  return kOk;
}

}  // namespace

// Named objects live in the logon session's own name space and go with
// their last process: nothing is ever left behind as a file.
std::string shared_object_path(const std::string&) { return ""; }

void remove_abandoned_shared_objects(const std::string&) {}

// Creates the mapping or joins one that already has this name, and tells which through `existed`.
// Whatever `out` held is closed first, even if the call then fails.
OsError SharedMemory::create(const std::string& name, size_t size, SharedMemory* out,
                             bool* existed) {
  out->close();
  if (OsError err = check_fault(FaultPoint::kSharedMemory)) return err;
  if (size == 0) return kErrorInvalidParameter;
  HANDLE h = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  static_cast<DWORD>(size), name.c_str());
  if (!h) return ::GetLastError();
  // Must follow the creation directly: the call also succeeds for an existing object, and the last
  // error is what tells the two apart.
  bool was_there = ::GetLastError() == ERROR_ALREADY_EXISTS;
  // os_ is set only after mapping succeeds, so a nonzero os_ means there is both a view to unmap
  // and a handle to close.
  if (OsError err = map_all(h, &out->data_, &out->size_)) return err;
  out->os_ = reinterpret_cast<uintptr_t>(h);
  if (existed) *existed = was_there;
  return kOk;
}

OsError SharedMemory::open(const std::string& name, SharedMemory* out) {
  out->close();
  if (OsError err = check_fault(FaultPoint::kSharedMemory)) return err;
  HANDLE h = ::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (!h) return ::GetLastError();
  if (OsError err = map_all(h, &out->data_, &out->size_)) return err;
  out->os_ = reinterpret_cast<uintptr_t>(h);
  return kOk;
}

void SharedMemory::close() {
  // Makes a second close harmless, which create and open rely on when they are given an unused
  // object.
  if (!os_) return;
  ::UnmapViewOfFile(data_);
  ::CloseHandle(os(os_));
  os_ = 0;
  data_ = nullptr;
  size_ = 0;
}

OsError NamedMutex::create(const std::string& name, bool initially_owned, NamedMutex* out,
                           bool* existed) {
  out->close();
  if (OsError err = check_fault(FaultPoint::kMutex)) return err;
  HANDLE h = ::CreateMutexA(nullptr, initially_owned ? TRUE : FALSE, name.c_str());
  if (!h) return ::GetLastError();
  bool was_there = ::GetLastError() == ERROR_ALREADY_EXISTS;
  out->os_ = reinterpret_cast<uintptr_t>(h);
  // Windows ignores the request for initial ownership when the mutex already exists, so the caller
  // then owns nothing and must call wait().
  out->owned_ = initially_owned && !was_there ? 1 : 0;
  if (existed) *existed = was_there;
  return kOk;
}

OsError NamedMutex::open(const std::string& name, NamedMutex* out) {
  out->close();
  if (OsError err = check_fault(FaultPoint::kMutex)) return err;
  HANDLE h = ::OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
  if (!h) return ::GetLastError();
  out->os_ = reinterpret_cast<uintptr_t>(h);
  return kOk;
}

// Each successful wait adds one to owned_, as a Win32 mutex can be taken repeatedly by its owning
// thread and needs a release for each time.
OsError NamedMutex::wait(uint32_t timeout_ms, bool* abandoned) {
  if (abandoned) *abandoned = false;
  if (!os_) return kErrorInvalidHandle;
  if (OsError err = check_fault(FaultPoint::kMutex)) return err;
  switch (::WaitForSingleObject(os(os_), timeout_ms == kWaitForever ? INFINITE : timeout_ms)) {
    case WAIT_ABANDONED:
      // An abandoned mutex is still acquired. The flag warns that its last owner ended without
      // releasing it, so the data it guards may be half changed.
      if (abandoned) *abandoned = true;
      ++owned_;
      return kOk;
    case WAIT_OBJECT_0:
      ++owned_;
      return kOk;
    case WAIT_TIMEOUT: return kErrorWaitTimeout;
    default: return ::GetLastError();
  }
}

OsError NamedMutex::release() {
  if (!os_) return kErrorInvalidHandle;
  // Fails when the calling thread is not the owner; owned_ is then left as it was.
  if (!::ReleaseMutex(os(os_))) return ::GetLastError();
  if (owned_ > 0) --owned_;
  return kOk;
}

void NamedMutex::close() {
  if (!os_) return;
  // Closing a handle does not give up ownership. A mutex created owned and then waited for twice
  // has owned_ at 3 and is released three times here.
  for (; owned_ > 0; --owned_) ::ReleaseMutex(os(os_));
  ::CloseHandle(os(os_));
  os_ = 0;
}

}  // namespace platform
