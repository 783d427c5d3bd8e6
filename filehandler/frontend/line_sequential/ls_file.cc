/*
 * Keeps the handler's private state for each open FCD in a map and remembers the latest lookup, so
 * repeated work on one file skips the map. Opening creates an entry and closing removes it. The
 * positioned transfers here track where the handle stands, and a writer can make other handles of
 * the same file discard their read-ahead.
 */
#include "filehandler/frontend/line_sequential/ls_file.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "library/os_error_map.h"
#include "runtime/big_endian.h"

namespace qx::fh::ls {

namespace {

// The key is the FCD's address, so an FCD must not move while its file is open.
std::unordered_map<const Fcd*, std::unique_ptr<LsFile>>& files() {
  static std::unordered_map<const Fcd*, std::unique_ptr<LsFile>> map;
  return map;
}

}  // namespace

LastLookup g_last_lookup;

LsFile* look_up_file(const Fcd* fcd) {
  auto it = files().find(fcd);
  LsFile* file = it == files().end() ? nullptr : it->second.get();
  // A miss is remembered too, as a null file, which is why new_file has to refresh the cache.
  g_last_lookup = {fcd, file};
  return file;
}

LsFile& new_file(const Fcd* fcd) {
  auto& slot = files()[fcd];
  slot.reset(new LsFile);
  g_last_lookup = {fcd, slot.get()};
  return *slot;
}

void forget_file(const Fcd* fcd) {
  files().erase(fcd);
  // The cached pointer would otherwise refer to the freed state.
  if (g_last_lookup.fcd == fcd) g_last_lookup = LastLookup();
}

bool is_library_member(const Fcd* fcd) {
  const LsFile* file = find_file(fcd);
  return file && (file->flags & kFlagMember);
}

void drop_other_read_ahead(const LsFile& writer) {
  if (!writer.has_identity || files().size() < 2) return;
  for (auto& entry : files()) {
    LsFile& other = *entry.second;
    if (&other == &writer || !other.has_identity || !(other.identity == writer.identity)) continue;
    other.in_size = 0;
    other.buffer_offset = 0;
  }
}

platform::OsError read_at(LsFile& file, uint64_t offset, uint8_t* data, size_t size, size_t* got) {
  *got = 0;
  platform::OsError e =
      file.handle_position == static_cast<int64_t>(offset)
          ? platform::read_file(file.handle, data, size, got)
          : platform::read_file_at(file.handle, offset, data, size, got);
  // After 100 bytes read at 4096 the position is 4196, and a transfer there needs no positioning.
  // A failure leaves -1, which forces the next transfer to position itself.
  file.handle_position = e == platform::kOk ? static_cast<int64_t>(offset + *got) : -1;
  return e;
}

platform::OsError write_at(LsFile& file, uint64_t offset, const uint8_t* data, size_t size,
                           size_t* written) {
  *written = 0;
  platform::OsError e =
      file.handle_position == static_cast<int64_t>(offset)
          ? platform::write_file(file.handle, data, size, written)
          : platform::write_file_at(file.handle, offset, data, size, written);
  file.handle_position = e == platform::kOk ? static_cast<int64_t>(offset + *written) : -1;
  return e;
}

Outcome os_failure(uint32_t os_error) { return error(lib::os_error_number(os_error)); }


uint32_t line_number(const Fcd* fcd) { return load_be16(fcd->ls_line_number); }

void set_line_number(Fcd* fcd, uint32_t n) {
  store_be16(fcd->ls_line_number, static_cast<uint16_t>(n));
}

}  // namespace qx::fh::ls
