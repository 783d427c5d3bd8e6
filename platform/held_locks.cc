// The byte-range locks each handle holds, shared by both backends.
#include "platform/held_locks.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace held_locks {

namespace {

// Keeps the ranges each handle has locked in one process-wide table under one mutex; overlaps_own
// has to be asked before add, because add records a range without checking it.
struct Range {
  uint64_t offset;
  uint64_t length;
};

std::mutex g_mutex;
std::map<Handle, std::vector<Range>> g_locks;

// Ranges are half-open: offset 0, length 10 overlaps a range starting at 9 but not one starting at
// 10. Neither sum may wrap.
bool overlap(const Range& r, uint64_t offset, uint64_t length) {
  return offset < r.offset + r.length && r.offset < offset + length;
}

}  // namespace

bool overlaps_own(Handle h, uint64_t offset, uint64_t length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_locks.find(h);
  if (it == g_locks.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(),
                     [&](const Range& r) { return overlap(r, offset, length); });
}

void add(Handle h, uint64_t offset, uint64_t length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_locks[h].push_back(Range{offset, length});
}

bool remove(Handle h, uint64_t offset, uint64_t length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_locks.find(h);
  if (it == g_locks.end()) return false;
  std::vector<Range>& ranges = it->second;
  for (auto r = ranges.begin(); r != ranges.end(); ++r) {
    if (r->offset == offset && r->length == length) {
      ranges.erase(r);
      // The last range takes the handle's entry with it, which leaves `ranges` dangling, so
      // nothing may use it before the return.
      if (ranges.empty()) g_locks.erase(it);
      return true;
    }
  }
  return false;
}

// The system may reuse a closed handle's value, and stale ranges would then count against the next
// file.
void forget(Handle h) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_locks.erase(h);
}

}  // namespace held_locks
}  // namespace platform
