#include "runtime/registration_table.h"

#include <algorithm>
#include <cstring>

namespace qx::rt {

namespace {

// A new entry goes after every entry that runs before it or ties with it,
// so equal priorities keep the order in which the records were found.
void insert_ordered(std::vector<OrderedRoutine>* list, OrderedRoutine entry, bool ascending) {
  auto pos = std::find_if(list->begin(), list->end(), [&](const OrderedRoutine& q) {
    return ascending ? q.priority > entry.priority : q.priority < entry.priority;
  });
  list->insert(pos, entry);
}

}  // namespace

// The section holds whatever the linker put between the records (padding,
// markers), so the scan reads bytes that belong to no object.
__attribute__((no_sanitize_address)) void scan_registration_section(
    const uint8_t* begin, const uint8_t* end, RegistrationTables* tables) {
  if (!begin || !end) return;
  const uint8_t* p = begin;
  while (end - p >= 4) {
    bool tag = p[0] == 'Q' && p[1] == 'X' && p[3] == '\0';
    if (tag && (p[2] == 'I' || p[2] == 'E') && end - p >= static_cast<long>(sizeof(InitRecord))) {
      InitRecord rec;
      std::memcpy(&rec, p, sizeof rec);  // records need not be aligned
      insert_ordered(p[2] == 'I' ? &tables->initialisers : &tables->terminators,
                     {rec.routine, rec.priority}, p[2] == 'I');
      p += sizeof(InitRecord);
    } else if (tag && p[2] == 'C' && end - p >= static_cast<long>(sizeof(ConfigRecord))) {
      tables->tunables.push_back(reinterpret_cast<const ConfigRecord*>(p));
      p += sizeof(ConfigRecord);
    } else {
      ++p;
    }
  }
}

}  // namespace qx::rt
