// OPEN and CLOSE of relative files in the module, after the common steps.
#include <cstring>
#include <memory>

#include "filehandler/module/file_header.h"
#include "filehandler/module/relative/rel_file.h"
#include "filehandler/module/sequential/seq_buffer.h"
#include "runtime/big_endian.h"

namespace qx::fh::module {

namespace {

// With any of these bits set, an input open does not deny writing to others.
constexpr uint8_t kLockBits = kLockAutomatic | kLockManual | kLockMultiple;

bool missing(Status s) { return s == st9(13) || s == st9(24); }

// Creates the data file and, for variable files, writes the header at once, so that slot 1 starts
// right behind it. The lengths in r must be set before the call, because they go into the header.
Status create_file(Call& c, RelativeFile& r, uint8_t access, uint8_t deny) {
  Fcd& f = c.fcd;
  SharedFile& sh = c.shared();
  uint8_t device = sh.device;
  Status s = sh.data.open(sh.name, access, deny, true, &device);
  if (!succeeded(s)) return s;
  r.size = 0;
  if (r.variable) {
    FileHeader h;
    h.organisation = kRelative;
    h.recording_mode = 1;
    h.max_length = r.max_length;
    h.min_length = r.min_length;
    // Copies a run of FCD bytes that begins at text_options, so the order of the FCD fields from
    // there on matters.
    std::memcpy(h.fcd_copy, &f.text_options, sizeof h.fcd_copy);
    uint8_t bytes[kFileHeaderSize];
    build_file_header(h, bytes);
    Status w = write_whole(sh.data, 0, bytes, kFileHeaderSize);
    if (!succeeded(w)) return w;
    r.size = kFileHeaderSize;
  }
  return kOk;
}

// An existing file: its header (variable files) against the FCD. A fixed
// FCD on a file that starts with a file header is refused too.
Status check_existing(Call& c, RelativeFile& r) {
  SharedFile& sh = c.shared();
  Status zs = sh.data.size(&r.size);
  if (!succeeded(zs)) return zs;
  uint8_t head[kFileHeaderSize];
  FileHeader h;
  bool has_header = r.size >= kFileHeaderSize &&
                    succeeded(sh.data.read(0, kFileHeaderSize, head)) &&
                    parse_file_header(head, kFileHeaderSize, &h);
  // An unreadable or short header counts as none, which suits a fixed file but gives "39" for a
  // variable one. Even an empty existing file is refused as variable.
  if (!r.variable) return has_header ? st('3', '9') : kOk;
  if (!has_header || h.organisation != kRelative || h.recording_mode != 1 ||
      h.max_length != r.max_length)
    return st('3', '9');
  return kOk;
}

}  // namespace

// Both accessors cast without a check: they need a relative file whose state relative_file_open
// has already made.
RelativeFile& relative(Call& c) { return static_cast<RelativeFile&>(*c.shared().state); }
RelativeOpen& relative_open_state(Call& c) { return static_cast<RelativeOpen&>(*c.file->state); }

Status relative_file_open(Call& c) {
  Fcd& f = c.fcd;
  SharedFile& sh = c.shared();
  OpenFile& file = *c.file;
  // Each opener gets its own position, while the slot layout below is made once and shared through
  // sh.state.
  file.state = std::make_unique<RelativeOpen>();
  if (sh.openers > 0 && sh.state) return kOk;
  sh.state = std::make_unique<RelativeFile>();
  RelativeFile& r = relative(c);
  r.variable = f.recording_mode == 1;
  r.lf_only = (f.text_options & kTextLineFeedOnly) != 0;
  r.max_length = load_be16(f.max_record_length);
  r.min_length = load_be16(f.min_record_length);
  if (f.compression != 0) return st9(161);  // compressed relative slots are not served
  if (r.max_length == 0) return st('3', '9');
  r.rec_header = r.variable ? record_header_size(r.max_length) : 0;
  r.header = r.variable ? kFileHeaderSize : 0;
  // A fixed file with 80-byte records has slots of 80 + 2 = 82 bytes, or 81 with a lone line feed.
  r.slot = r.rec_header + r.max_length + r.marker();
  r.scratch.assign(r.slot, 0);

  uint8_t mode = c.request.open_mode;
  bool input = mode == kOpenInput;
  bool deny_write = input && !file.exclusive && !(f.lock_mode & kLockBits);
  // Exclusive opens share nothing, plain input lets others read, and the rest share fully.
  uint8_t deny = file.exclusive ? 0 : deny_write ? 1 : 3;
  uint8_t access = input && deny_write ? 1 : 3;
  if (f.access_options & kAccessWriteThrough) access |= 128;
  if (mode == kOpenOutput) return create_file(c, r, access, 0);
  uint8_t device = sh.device;
  Status os = sh.data.open(sh.name, access, deny, false, &device);
  if (missing(os)) {
    bool optional = (f.file_options & kFileOptional) != 0;
    if (input) {
      if (!optional) return st('3', '5');
      // The data file stays closed, so later operations must test not_present or is_open before
      // they use it.
      r.not_present = true;
      return st('0', '5');
    }
    if (f.file_options & kFileNoCreate) return st('3', '5');
    Status cs = create_file(c, r, access, deny);  // shared as the open asks
    if (!succeeded(cs)) return cs;
    return optional ? st('0', '5') : kOk;
  }
  if (!succeeded(os)) return os;
  return check_existing(c, r);
}

Status relative_file_close(Call& c) {
  SharedFile& sh = c.shared();
  if (sh.openers > 1) return kOk;  // another opener still uses the file
  // The file may not be open here, after a failed open or for an absent optional file. The state
  // is released even if closing fails, and that failure is still returned.
  Status s = sh.data.is_open() ? sh.data.close() : kOk;
  sh.state.reset();
  return s;
}

}  // namespace qx::fh::module
