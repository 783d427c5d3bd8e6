/*
 * Opens, closes and deletes files on behalf of the organisation handlers, which do the actual file
 * work. Each successful open owns an OpenFile block and points to a SharedFile block, which
 * several opens of the same data file may join and which lives until its last opener closes.
 * open_file builds both blocks, runs the handler and only then issues the handle; close_open_file
 * runs the handler first and then takes the blocks apart.
 */
#include "filehandler/module/open_close.h"

#include <cstring>

#include "filehandler/module/module_state.h"
#include "filehandler/module/organisation.h"
#include "filehandler/module/settings.h"
#include "library/file_details.h"
#include "runtime/big_endian.h"

namespace qx::fh::module {

namespace {

constexpr uint8_t kLockBits = kLockAutomatic | kLockManual | kLockMultiple;

// Clearing both handle fields stops the FCD from referring to a block that is about to be freed or
// was never registered.
void mark_closed(Fcd& fcd) {
  fcd.open_mode = kClosed;
  std::memset(fcd.handle_check, 0, sizeof fcd.handle_check);
  std::memset(fcd.handle_slot, 0, sizeof fcd.handle_slot);
}

// Exclusive, temporary and null-device blocks are never joined, and a block counts only once an
// open on it has succeeded.
SharedFile* find_shareable(const Call& c) {
  for (auto& s : module_area().shared_files)
    if (s->name == c.name.data && !s->null_device && !s->temporary && !s->exclusive &&
        s->openers > 0)
      return s.get();
  return nullptr;
}

void drop_shared(SharedFile* shared) {
  auto& list = module_area().shared_files;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == shared) {
      list.erase(it);
      return;
    }
}

// Erasing the list entry frees the block, so the caller's pointer must not be used afterwards.
void drop_open_file(OpenFile* file) {
  auto& list = module_area().open_files;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == file) {
      list.erase(it);
      return;
    }
}

bool shares_blocks(const Call& c) {
  return (c.fcd.sharing_options & kSharingProcessLocal) || !c.settings.run_unit_lock_detect;
}

}  // namespace

Status open_file(Call& c) {
  Fcd& f = c.fcd;
  if (f.open_mode < kClosed) return st('4', '1');
  // The flag is set by an earlier CLOSE with variant 0x81 and bars the FCD from being opened
  // again.
  if (f.close_options & kCloseWithLockDone) return st('3', '8');
  if (load_be16(f.max_record_length) >= 63489) return st9(126);
  const OrganisationHandler* handler = organisation_handler(f.organisation);
  if (!handler) return st9(161);

  ModuleArea& m = module_area();
  c.settings = settings_for(c.name.data);
  // The block stays owned here until the open has succeeded, so an early return frees it; that is
  // why the failure paths reset c.file.
  auto owned = std::make_unique<OpenFile>();
  OpenFile* file = owned.get();
  file->access_mode = f.access_mode & 0x7F;
  file->status_item = (f.access_mode & 0x80) != 0;
  file->ansi85 = (f.status_type & kStatusAnsi85) != 0;
  file->open_code = static_cast<uint8_t>(c.request.code);
  uint8_t mode = c.request.open_mode;
  file->lock_mode = f.lock_mode;
  file->multiple_locks = (f.lock_mode & kLockMultiple) || (f.sharing_options & kSharingMultipleLocks);
  bool relative_or_indexed = f.organisation == kIndexed || f.organisation == kRelative;
  // An I-O open without lock bits is exclusive, while an INPUT open without them is not. EXTEND on
  // a relative or indexed file is exclusive even with lock bits.
  file->exclusive = mode == kOpenOutput || (f.lock_mode & kLockExclusive) ||
                    f.file_format == kFormatTemporary ||
                    c.request.exclusive || (mode == kOpenExtend && relative_or_indexed) ||
                    ((mode == kOpenIo || mode == kOpenExtend) && !(f.lock_mode & kLockBits));
  file->lock_owner = load_be32(f.lock_owner);
  c.file = file;

  SharedFile* shared = shares_blocks(c) ? find_shareable(c) : nullptr;
  bool new_shared = shared == nullptr;
  if (shared && shared->organisation != f.organisation) {
    c.file = nullptr;
    return st('3', '9');
  }
  if (new_shared) {
    m.shared_files.push_back(std::make_unique<SharedFile>());
    shared = m.shared_files.back().get();
    shared->name = c.name.data;
    shared->index_name = c.name.index;
    shared->organisation = f.organisation;
    shared->device = c.name.device;
    shared->null_device = c.name.null_device;
    shared->temporary = f.file_format == kFormatTemporary;
    shared->exclusive = file->exclusive;
    shared->record_locking = !file->exclusive && (f.lock_mode & kLockBits) != 0;
    shared->lock_table_scheme = (f.lock_scheme & kLockSchemeTable) || m.lock_mode_setting > 1;
  }
  // This must precede the handler's open: the indexed handler reads the shared block's
  // record_locking to choose its sharing.
  file->shared = shared;
  if (relative_or_indexed && f.file_format == kFormatPrinter) f.file_format = kFormatDefault;
  f.open_mode = mode;

  Status s = handler->open(c);
  if (!succeeded(s)) {
    if (new_shared) {
      // The old value is saved because a module-wide close may already be running.
      bool closing = m.closing;
      m.closing = true;  // release everything, whatever the writes say
      handler->close(c);
      m.closing = closing;
      drop_shared(shared);
    }
    c.file = nullptr;
    mark_closed(f);
    return s;
  }
  ++shared->openers;
  uint16_t check = 0;
  file->slot = m.handles.allocate(file, &check);
  store_be16(f.handle_check, check);
  store_be16(f.handle_slot, file->slot);
  std::memcpy(f.record_length, f.max_record_length, sizeof f.record_length);
  file->open_mode = mode;
  // Moving the owner into the list does not move the block itself, so the pointer given to the
  // handle table stays valid.
  m.open_files.push_back(std::move(owned));
  return s;
}

namespace {

Status close_open_file(Call& c, OpenFile* file, uint8_t variant) {
  ModuleArea& m = module_area();
  SharedFile* shared = file->shared;
  const OrganisationHandler* handler = organisation_handler(shared->organisation);
  Status s = handler ? handler->close(c) : kOk;
  // Nothing has been released at this point, so the FCD and its handle still work and the CLOSE
  // can be repeated.
  if (s == st9(7) && !m.closing) return s;  // disk full: the file stays open
  // The names are copied because drop_shared may free the block before the deletion below needs
  // them.
  std::string data = shared->name, index = shared->index_name;
  bool delete_after = variant == 0x88 && !shared->temporary;
  m.handles.release(file->slot);
  --shared->openers;
  if (shared->openers <= 0) drop_shared(shared);
  drop_open_file(file);
  c.file = nullptr;
  mark_closed(c.fcd);
  // This comes after mark_closed and makes the next open_file on this FCD answer 3/8.
  if (variant == 0x81) c.fcd.close_options |= kCloseWithLockDone;
  if (delete_after) {
    // The names resolved at OPEN: the FCD's name area may say something
    // else by now (offset 11 holds the position estimate after an OPEN).
    std::string terminated = data + ' ';
    int32_t rc = CBL_DELETE_FILE(terminated.c_str());
    if (rc == 0 && !index.empty()) {
      terminated = index + ' ';
      CBL_DELETE_FILE(terminated.c_str());
    }
    // A failed deletion is reported only if the close itself had nothing to report.
    if (rc != 0 && s == kOk) s = from_byte_stream(rc);
  }
  return s;
}

bool multiple_unit(const Call& c) { return (c.fcd.file_options & kFileMultipleUnit) != 0; }

}  // namespace

Status close_file(Call& c) {
  OpenFile* file = c.file;
  if (!file) return st('4', '2');
  uint8_t variant = c.request.close_variant;
  // A reset keeps the file open and its handle valid; it only switches to input and forgets the
  // current position.
  if (c.request.operation == Operation::kReset) {
    file->open_mode = kOpenInput;
    file->has_current = false;
    file->at_end = false;
    return kOk;
  }
  if (variant >= 0x84 && variant <= 0x86) {
    // CLOSE REEL/UNIT: only multiple-unit files change unit, which the
    // module does not do (one volume a file).
    return multiple_unit(c) ? st9(161) : st('0', '7');
  }
  Status s = close_open_file(c, file, variant);
  // Variant 0x82 does close the file; 0/7 merely replaces the success status when the file is not
  // multiple-unit.
  if (variant == 0x82 && succeeded(s) && !multiple_unit(c)) s = st('0', '7');
  return s;
}

Status close_all(const Fcd& request, uint32_t owner) {
  ModuleArea& m = module_area();
  // The pointers are collected first because close_open_file erases from open_files, which would
  // invalidate a running iterator. Owner 0 selects every open file.
  std::vector<OpenFile*> files;
  for (auto& f : m.open_files)
    if (owner == 0 || f->lock_owner == owner) files.push_back(f.get());
  for (OpenFile* f : files) {
    Call c;
    // Each close works on its own copy of the FCD, so the caller's stays unchanged.
    c.fcd = request;
    c.request.code = 0xFAFF;  // CLOSE with the second byte of close all
    c.request.operation = Operation::kClose;
    c.request.close_variant = 0xFF;
    c.file = f;
    close_open_file(c, f, 0xFF);
  }
  return kOk;
}

Status delete_file(Call& c) {
  std::string terminated = c.name.data + ' ';
  int32_t rc = CBL_DELETE_FILE(terminated.c_str());
  // These two results are reported as 3/5; others pass through from_byte_stream. The index file is
  // removed only after the data file has gone.
  if (rc == static_cast<int32_t>(st9(13)) || rc == static_cast<int32_t>(st9(24)))
    return st('3', '5');
  if (rc == 0 && c.fcd.organisation == kIndexed && !c.name.index.empty()) {
    terminated = c.name.index + ' ';
    CBL_DELETE_FILE(terminated.c_str());
  }
  return from_byte_stream(rc);
}

}  // namespace qx::fh::module
