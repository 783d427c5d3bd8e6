// The moves of the shared-memory handles, the same on both backends.
#include "platform/shared_memory.h"

#include <utility>

namespace platform {

// The exchanges leave `other` closed, so its destructor, which calls close(), no longer holds this
// mapping.
SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      os_(std::exchange(other.os_, 0)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    // The area held here is closed before its fields are overwritten; the check above keeps a
    // self-move from closing it.
    close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    os_ = std::exchange(other.os_, 0);
  }
  return *this;
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : os_(std::exchange(other.os_, 0)), owned_(std::exchange(other.owned_, 0)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    close();
    os_ = std::exchange(other.os_, 0);
    // The ownership levels move with the handle, so close() on this object answers for them.
    owned_ = std::exchange(other.owned_, 0);
  }
  return *this;
}

}  // namespace platform
