// The one point where indexed files (organisation 2) reach their engine:
// the engine's open file hangs on the open-file block, and the file's
// configuration and the FCD's option bytes become the engine's settings.
#include <memory>

#include "filehandler/module/indexed/indexed_file.h"
#include "filehandler/module/organisation.h"

namespace qx::fh::module {

namespace {

struct IndexedState : OrganisationState {
  std::unique_ptr<indexed::IndexedFile> file;
};

IndexedState* state_of(Call& c) {
  return c.file ? static_cast<IndexedState*>(c.file->state.get()) : nullptr;
}

indexed::Settings settings_of(const Call& c) {
  indexed::Settings s;
  s.node_size = c.fcd.node_size ? c.fcd.node_size : c.settings.node_size;
  // Option byte 96 in units of 1024 bytes when it asks for a real cache.
  uint32_t own = static_cast<uint32_t>(c.fcd.index_cache) * 1024;
  s.index_cache = own >= 4113 ? (own > 65535 ? 65535 : own) : c.settings.index_cache;
  s.data_cache = c.settings.data_cache;
  s.write_through = (c.fcd.access_options & kAccessWriteThrough) != 0;
  s.key_check = c.settings.key_check;
  s.fast_read = c.settings.fast_read;
  // The sharing chosen by the common OPEN: exclusive opens deny all, a
  // shared INPUT without lock bits denies writing, record locking nothing.
  if (c.file->exclusive)
    s.deny = 0;
  else if (c.file->shared->record_locking)
    s.deny = 3;
  else
    s.deny = 1;
  return s;
}

Status indexed_open(Call& c) {
  auto state = std::make_unique<IndexedState>();
  uint16_t op = static_cast<uint16_t>(0xFA00 | c.request.open_mode);
  Status s = indexed::open(c.fcd, op, c.name.data, c.name.index, settings_of(c), state->file);
  if (state->file) c.file->state = std::move(state);
  return s;
}

Status indexed_close(Call& c) {
  IndexedState* s = state_of(c);
  if (!s || !s->file) return kOk;  // a failed open holds nothing
  return indexed::close(s->file, c.request.code, c.fcd);
}

Status indexed_operate(Call& c) {
  IndexedState* s = state_of(c);
  if (!s || !s->file) return st('4', '2');
  return indexed::operate(*s->file, c.request.code, c.fcd);
}

}  // namespace

const OrganisationHandler kIndexedHandler = {indexed_open, indexed_close, indexed_operate};

}  // namespace qx::fh::module
