#include "filehandler/frontend/line_sequential/ls_file.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "library/os_error_map.h"
#include "runtime/big_endian.h"

namespace qx::fh::ls {

namespace {

std::unordered_map<const Fcd*, std::unique_ptr<LsFile>>& files() {
  static std::unordered_map<const Fcd*, std::unique_ptr<LsFile>> map;
  return map;
}

}  // namespace

LsFile* find_file(const Fcd* fcd) {
  auto it = files().find(fcd);
  return it == files().end() ? nullptr : it->second.get();
}

LsFile& new_file(const Fcd* fcd) {
  auto& slot = files()[fcd];
  slot.reset(new LsFile);
  return *slot;
}

void forget_file(const Fcd* fcd) { files().erase(fcd); }

Outcome os_failure(uint32_t os_error) { return error(lib::os_error_number(os_error)); }

uint32_t record_capacity(const Fcd* fcd) { return load_be16(fcd->max_record_length); }

uint32_t line_number(const Fcd* fcd) { return load_be16(fcd->ls_line_number); }

void set_line_number(Fcd* fcd, uint32_t n) {
  store_be16(fcd->ls_line_number, static_cast<uint16_t>(n));
}

}  // namespace qx::fh::ls
