/*
 * Serialises link entries into one flat byte table and reads such a table back. The standard
 * markers are appended after the caller's entries, so the caller's first entry stays first in the
 * table.
 */
#include "runtime/static_link_table.h"

#include <cstring>

namespace qx::rt {

namespace {

int32_t marker_routine() { return 0; }

}  // namespace

std::vector<uint8_t> build_link_table(std::initializer_list<LinkEntry> entries) {
  std::vector<uint8_t> table;
  auto add = [&](const LinkEntry& e) {
    table.push_back(e.flag);
    uint8_t addr[sizeof(void*)];
    // Copied bytewise because the address follows a single flag byte and is therefore unaligned.
    std::memcpy(addr, &e.address, sizeof addr);
    table.insert(table.end(), addr, addr + sizeof addr);
    table.insert(table.end(), e.name.begin(), e.name.end());
    table.push_back(0);
  };
  for (const LinkEntry& e : entries) add(e);
  for (const LinkEntry& e : standard_link_markers()) add(e);
  table.push_back(0);
  return table;
}

std::vector<LinkEntry> parse_link_table(const uint8_t* table) {
  std::vector<LinkEntry> out;
  if (!table) return out;
  const uint8_t* p = table;
  // Only a zero flag ends the walk; no size is checked, so the table must be terminated.
  while (*p) {
    LinkEntry e;
    e.flag = *p++;
    std::memcpy(&e.address, p, sizeof(void*));
    p += sizeof(void*);
    e.name = reinterpret_cast<const char*>(p);
    p += e.name.size() + 1;
    out.push_back(e);
  }
  return out;
}

std::vector<LinkEntry> standard_link_markers() {
  // The markers share one address, so only their names tell them apart.
  const void* marker = reinterpret_cast<const void*>(&marker_routine);
  std::vector<LinkEntry> markers;
  for (const char* name : {"_I_XMAPSEARCHER", "_I_OBJHANDLER", "_qXi_OSCMDLINE_init_2010",
                           "_I_SHAREDMEM", "_I_DDMAPPROGS", "_I_COBCONFIG", "_I_INTRINSICS"})
    markers.push_back({kLinkCode, marker, name});
  return markers;
}

}  // namespace qx::rt
