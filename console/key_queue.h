// The key queue: a ring of 128 key events of 16 bytes each. When it is
// full, a new event drops the oldest.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/console.h"

namespace qx::con {

// One queued event, 16 bytes.
struct QueuedKey {
  uint8_t is_key;  // 1 for a key press
  uint8_t character;
  uint16_t virtual_key;
  uint16_t repeat_count;
  uint16_t reserved;
  uint32_t control_state;
  uint32_t reserved2;
};
static_assert(sizeof(QueuedKey) == 16, "a key queue entry is 16 bytes");

constexpr int kKeyQueueSize = 128;

class KeyQueue {
 public:
  // Allocates the ring; false when there is no memory (the queue then
  // holds nothing and drops every key).
  bool allocate();
  void release();
  bool allocated() const { return ring_ != nullptr; }

  // Adds a key press, dropping the oldest entry when the ring is full.
  void push(const platform::KeyEvent& key);

  // Takes the oldest entry; false when the queue is empty.
  bool pop(QueuedKey* out);

  int count() const { return count_; }
  void clear() { head_ = count_ = 0; }

 private:
  std::unique_ptr<QueuedKey[]> ring_;
  int head_ = 0;  // index of the oldest entry
  int count_ = 0;
};

}  // namespace qx::con
