#include "filehandler/frontend/record_sequential/rs_file.h"

#include <memory>
#include <unordered_map>

#include "filehandler/frontend/builtin_files/record_locking.h"
#include "filehandler/frontend/support_entries.h"

namespace qx::fh::rs {

namespace {

std::unordered_map<const Fcd*, std::unique_ptr<RsFile>>& files() {
  static std::unordered_map<const Fcd*, std::unique_ptr<RsFile>> map;
  return map;
}

}  // namespace

RsFile* find_file(const Fcd* fcd) {
  auto it = files().find(fcd);
  return it == files().end() ? nullptr : it->second.get();
}

RsFile& new_file(const Fcd* fcd) {
  auto& slot = files()[fcd];
  slot.reset(new RsFile);
  return *slot;
}

void forget_file(const Fcd* fcd) { files().erase(fcd); }

void release_io_locks() {
  for (auto& entry : files())
    if (entry.second->mode == kOpenIo && entry.second->os.slot > 2)
      builtin::release_record_locks(entry.second->os.slot);
}

size_t buffer_size_for(uint32_t record_length) {
  uint32_t asked = extfh_buffer_size();
  if (asked != 0) return asked;
  return record_length <= 4096 ? 4096 : static_cast<size_t>(record_length) * 4;
}

}  // namespace qx::fh::rs
