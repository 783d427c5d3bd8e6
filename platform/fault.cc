// Fault injection points, shared by both backends.
#include "platform/fault.h"

#include <atomic>
#include <mutex>

namespace platform {

namespace {

// Works as the array size because kCount is the last enumerator and the others count up from 0.
constexpr int kPoints = static_cast<int>(FaultPoint::kCount);

struct Armed {
  bool active = false;
  Fault fault;
  uint32_t seen = 0;  // calls counted since arming
};

// Guards g_armed. The counter changes only under this lock too, but is read without it.
std::mutex g_mutex;
Armed g_armed[kPoints];
std::atomic<uint32_t> g_active_count{0};

// The caller holds g_mutex. Decrementing only for an active entry keeps g_active_count equal to
// the number of armed points.
void disarm_locked(Armed& a) {
  if (a.active) g_active_count.fetch_sub(1, std::memory_order_relaxed);
  a = Armed{};
}

}  // namespace

void set_fault(FaultPoint point, const Fault& fault) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Armed& a = g_armed[static_cast<int>(point)];
  // Without this, re-arming an armed point would count it twice and the counter would never return
  // to 0.
  disarm_locked(a);
  a.active = true;
  a.fault = fault;
  g_active_count.fetch_add(1, std::memory_order_relaxed);
}

void clear_fault(FaultPoint point) {
  std::lock_guard<std::mutex> lock(g_mutex);
  disarm_locked(g_armed[static_cast<int>(point)]);
}

void clear_faults() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (Armed& a : g_armed) disarm_locked(a);
}

bool take_fault(FaultPoint point, Fault* fault) {
  // Relaxed order suffices because the fault itself is read under the lock.
  if (g_active_count.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  Armed& a = g_armed[static_cast<int>(point)];
  if (!a.active) return false;
  uint32_t call = a.seen++;
  if (call < a.fault.skip) return false;
  // With skip 2 and times 3, calls 0 and 1 pass, 2 to 4 fault, and 5 onwards pass. Subtracting
  // avoids the overflow that skip + times could cause.
  if (a.fault.times != Fault::kAlways && call - a.fault.skip >= a.fault.times) return false;
  *fault = a.fault;
  return true;
}

bool take_transfer_fault(FaultPoint point, size_t* size, OsError* error) {
  Fault fault;
  if (!take_fault(point, &fault)) return false;
  // A 4096-byte request with max_bytes 100 becomes 100; a 50-byte one stays 50.
  if (*size > fault.max_bytes) *size = fault.max_bytes;
  *error = fault.error;
  return true;
}

}  // namespace platform
