/*
 * Gives programs that ask for the same item name one shared block of storage. The name is
 * normalised and looked up in the run unit's program table; a miss allocates the block and
 * registers it there, so that later requests find it.
 */
#include "library/external_data.h"

#include <cstring>

#include "library/tracked_memory.h"
#include "runtime/program_table.h"
#include "runtime/rt_error.h"

namespace qx::lib {

namespace {

// Behind an item's data, in the same zeroed allocation, then its name.
struct ExternalItemRecord {
  const char* name;
  void* data;
  uint32_t kind_and_flags;
  uint32_t name_length;
};

constexpr uint32_t kExternalItemKind = 1;

}  // namespace

std::string external_item_name(const char* name, bool exact) {
  std::string out;
  // A null name gives an empty result. Without exact, "My-Item@4" becomes "my_item".
  for (const char* p = name; p && *p && *p != ' ' && *p != '@'; ++p) {
    char c = *p;
    if (!exact) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c == '-') c = '_';
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace qx::lib

extern "C" int32_t CBL_REF_EXT_DATA(const char* name, void** address, uint32_t size,
                                    uint32_t flags) {
  using namespace qx;
  if (flags > 7) rt::raise_error(rt::kErrorInternal);
  std::string key = lib::external_item_name(name, flags & 1);
  if (rt::ProgramTableEntry* e = rt::find_program_entry(key, rt::kRequestNumber)) {
    // For an item that already exists, the size and the flags of this request have no effect.
    if ((e->flags & rt::kEntryData) != rt::kEntryData) return 1;
    *address = e->address;
    return 0;
  }
  if (size == 0) rt::raise_error(rt::kErrorNoMemory);
  // Rounded up to a multiple of 4 for the record that follows: 10 bytes become 12.
  size_t data_size = (size + 3u) & ~3u;
  size_t total = data_size + sizeof(lib::ExternalItemRecord) + key.size() + 1;
  // A size above 0xFFFFFFFC wraps in the rounding and gives a data_size of 0; the total then falls
  // below the size and is caught here.
  if (total < size) rt::raise_error(rt::kErrorNoMemory);
  auto* block = static_cast<uint8_t*>(lib::allocate_untracked(total, true));
  if (!block) rt::raise_error(rt::kErrorNoMemory);
  auto* record = reinterpret_cast<lib::ExternalItemRecord*>(block + data_size);
  char* stored_name = reinterpret_cast<char*>(record + 1);
  // No NUL is copied: the allocation is zeroed and has one byte more than the name needs.
  std::memcpy(stored_name, key.data(), key.size());
  record->name = stored_name;
  record->data = block;
  // The kind sits in the low byte and the flags start at bit 8, so flags 5 give 0x501.
  record->kind_and_flags = lib::kExternalItemKind | (flags << 8);
  record->name_length = static_cast<uint32_t>(key.size());
  rt::add_program_entry(key, rt::kEntryData, block);
  *address = block;
  return 0;
}
