/*
 * Keeps key events in a fixed ring described by the oldest entry's index and a count; the write
 * position is computed from the two. Without a ring, push and pop do nothing.
 */
#include "console/key_queue.h"

#include <new>

namespace qx::con {

bool KeyQueue::allocate() {
  if (!ring_) ring_.reset(new (std::nothrow) QueuedKey[kKeyQueueSize]);
  clear();
  return ring_ != nullptr;
}

void KeyQueue::release() {
  ring_.reset();
  clear();
}

void KeyQueue::push(const platform::KeyEvent& key) {
  if (!ring_) return;
  // Full with head_ 5, the write slot (5 + 128) % 128 is the oldest entry itself; head_ moves to
  // 6, and (6 + 127) % 128 is again 5.
  if (count_ == kKeyQueueSize) {
    head_ = (head_ + 1) % kKeyQueueSize;
    --count_;
  }
  QueuedKey& e = ring_[(head_ + count_) % kKeyQueueSize];
  e = QueuedKey{};
  e.is_key = 1;
  e.character = key.character;
  e.virtual_key = key.virtual_key;
  e.repeat_count = key.repeat_count;
  e.control_state = key.control_state;
  ++count_;
}

bool KeyQueue::pop(QueuedKey* out) {
  if (!ring_ || count_ == 0) return false;
  *out = ring_[head_];
  head_ = (head_ + 1) % kKeyQueueSize;
  --count_;
  return true;
}

}  // namespace qx::con
