// Fault injection: making calls of the file, stream, lock, directory and
// shared-memory interfaces fail on purpose, so that the failure paths of the
// code above this layer can be tested (a full disk, a refused lock, a short
// read) rather than assumed.
//
// A fault is armed for one point. Each call that passes the point counts:
// the first `skip` calls run normally, the next `times` calls take the fault,
// later calls run normally again. A faulted call does not reach the OS for
// more than `max_bytes` of its transfer: a read or write moves at most
// `max_bytes` bytes (really, through the OS) and then reports `error`; any
// other call reports `error` and does nothing. `error` kOk with a read or
// write gives a short transfer that succeeds.
//
// Arming and checking are thread-safe; a disarmed point costs one atomic load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error.h"

namespace platform {

enum class FaultPoint {
  kOpen,            // open_file
  kRead,            // read_file, read_file_at
  kWrite,           // write_file, write_file_at
  kSetEndOfFile,    // set_end_of_file
  kFlush,           // flush_file
  kLock,            // lock_range (both waits)
  kUnlock,          // unlock_range
  kDetails,         // file_details
  kDelete,          // delete_file
  kRename,          // rename_file
  kDirectory,       // create_directory, remove_directory, set_current_directory
  kSearch,          // find_first, find_next
  kTempName,        // temp_file_name
  kSharedMemory,    // SharedMemory::create, SharedMemory::open
  kMutex,           // NamedMutex::create, NamedMutex::open, NamedMutex::wait
  kStreamWrite,     // write_all (standard streams, pipes, any handle)
  kStreamRead,      // read_some
  kSize,            // file_size
  kCount
};

struct Fault {
  static constexpr uint32_t kAlways = 0xFFFFFFFFu;
  OsError error = kOk;    // what the faulted call reports
  uint32_t skip = 0;      // calls that pass before the fault
  uint32_t times = 1;     // faulted calls (kAlways: every later call)
  size_t max_bytes = 0;   // read/write: bytes really moved by a faulted call
};

// Arms `fault` at `point`, replacing what was armed there.
void set_fault(FaultPoint point, const Fault& fault);

// Disarms one point, or every point.
void clear_fault(FaultPoint point);
void clear_faults();

// For the backends: counts a call at `point` and tells whether it takes a
// fault; when it does, `*fault` receives it.
bool take_fault(FaultPoint point, Fault* fault);

// For the backends' transfers: counts a call at `point`; when it takes a
// fault, `*size` is cut to what may really move and `*error` receives what
// the call reports afterwards.
bool take_transfer_fault(FaultPoint point, size_t* size, OsError* error);

// Arms a fault for the life of the object.
class ScopedFault {
 public:
  ScopedFault(FaultPoint point, const Fault& fault) : point_(point) { set_fault(point, fault); }
  ~ScopedFault() { clear_fault(point_); }
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;

 private:
  FaultPoint point_;
};

}  // namespace platform
