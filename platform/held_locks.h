// Internal to the platform layer: the byte-range locks each handle holds.
//
// Both backends keep this table so that locks behave the same on both: a
// handle's locks do not nest or merge (a new lock that overlaps one of the
// handle's own is refused) and an unlock must name exactly a range that was
// locked. The OS sees only the locks that pass; it settles conflicts between
// handles.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace platform {
namespace held_locks {

// Whether `h` holds a lock that overlaps [offset, offset + length).
bool overlaps_own(Handle h, uint64_t offset, uint64_t length);

// Records a lock the OS granted to `h`.
void add(Handle h, uint64_t offset, uint64_t length);

// Removes the lock of `h` with exactly this offset and length; false when
// there is none (nothing is removed).
bool remove(Handle h, uint64_t offset, uint64_t length);

// Forgets every lock of `h` (its close released them).
void forget(Handle h);

}  // namespace held_locks
}  // namespace platform
