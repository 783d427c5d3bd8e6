// The start-up tables built from the registration section.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/registration.h"

namespace qx::rt {

struct OrderedRoutine {
  InitRoutine routine;
  uint32_t priority;
};

struct RegistrationTables {
  std::vector<OrderedRoutine> initialisers;   // ascending priority, found order among equals
  std::vector<OrderedRoutine> terminators;    // descending priority, found order among equals
  std::vector<const ConfigRecord*> tunables;  // found order
};

// Scans [begin, end) byte by byte for record tags and adds what it finds to
// `tables`; bytes that do not start a tag are skipped one at a time, so
// records may lie among other data. Calling it for a second section merges
// that section's records after the first's among equal priorities.
void scan_registration_section(const uint8_t* begin, const uint8_t* end,
                               RegistrationTables* tables);

}  // namespace qx::rt
