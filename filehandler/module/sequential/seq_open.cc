// OPEN and CLOSE of sequential files, after the common steps.
#include <cstring>

#include "filehandler/module/file_header.h"
#include "filehandler/module/module_state.h"
#include "filehandler/module/sequential/record_hooks.h"
#include "filehandler/module/sequential/seq_file.h"
#include "runtime/big_endian.h"
#include "runtime/switches.h"

namespace qx::fh::module {

namespace {

constexpr uint8_t kLockBits = kLockAutomatic | kLockManual | kLockMultiple;
constexpr uint8_t kEndMarker = 0x1A;

// These two statuses mean there is no file to open; seq_open then creates one or reports it
// absent, while other failures go straight back to the caller.
bool missing(Status s) { return s == st9(13) || s == st9(24); }

// The logical end of a text file: trailing 0x1A bytes in the last 128 of
// a file whose size is a multiple of 128 are not data, nor is one final
// 0x1A of a line-sequential file.
Status text_end(ByteFile& f, uint64_t size, bool line_sequential, uint64_t* end) {
  *end = size;
  if (size == 0) return kOk;
  uint8_t tail[128];
  uint32_t n = size >= 128 ? 128 : static_cast<uint32_t>(size);
  Status s = f.read(size - n, n, tail);
  if (!succeeded(s)) return s;
  uint32_t keep = n;
  // A 256-byte file ending in six markers has its logical end at 250. A 100-byte line-sequential
  // file ending in one marker ends at 99, but a line-advancing one of that size keeps it.
  if (size % 128 == 0) {
    while (keep > 0 && tail[keep - 1] == kEndMarker) --keep;
  } else if (line_sequential && tail[keep - 1] == kEndMarker) {
    --keep;
  }
  *end = size - n + keep;
  return kOk;
}

// Step 6: the file header of an existing file against the FCD.
Status check_header(Call& c, SeqFile& s, const FileHeader& h) {
  Fcd& f = c.fcd;
  bool from_file = (f.file_options & kFileFromExisting) != 0;
  uint32_t fcd_max = load_be16(f.max_record_length), fcd_min = load_be16(f.min_record_length);
  // The program asks for the file's own attributes, so they are written into the FCD and no
  // comparison is made.
  if (from_file) {
    f.recording_mode = h.recording_mode;
    store_be16(f.max_record_length, static_cast<uint16_t>(h.max_length));
    store_be16(f.min_record_length, static_cast<uint16_t>(h.min_length));
  } else {
    if (h.recording_mode != f.recording_mode) return st('3', '9');
    if (h.multiple_unit != ((f.file_options & kFileMultipleUnit) != 0)) return st('3', '9');
    bool input = c.request.open_mode == kOpenInput;
    bool check_min = !(f.record_options & kRecordNoMinimumCheck);
    // Fixed records must match exactly. Otherwise input needs an FCD maximum at least as large as
    // the file's, and the other modes one no larger: a file of 100 against an FCD of 80 fails on
    // input and passes on extend.
    if (h.recording_mode == 0 && h.max_length != fcd_max) return st('3', '9');
    if (input ? h.max_length > fcd_max : fcd_max > h.max_length) return st('3', '9');
    if (check_min && (input ? h.min_length > fcd_min : fcd_min > h.min_length))
      return st('3', '9');
  }
  // The file's compression replaces the FCD's without a comparison. The record header size follows
  // the file's maximum, because that is how the slots on disk are laid out.
  f.compression = h.compression;
  s.compression = h.compression;
  s.max_length = h.max_length;
  s.min_length = h.min_length;
  s.rec_header = record_header_size(h.max_length);
  return kOk;
}

// Must follow check_header, which can change the lengths and the record header size used here.
// Files with record locking go unbuffered, since held-back bytes would be invisible to other users
// of the file; so do record files whose slot exceeds 4095 bytes.
void choose_buffer(Call& c, SeqFile& s) {
  const SharedFile& sh = c.shared();
  uint32_t slot = s.variable ? slot_size(s.rec_header, s.max_length) : s.max_length;
  bool usable = !s.multiple_unit && !c.request.reversed && !s.device && !sh.record_locking;
  if (!s.text && slot > 4095) usable = false;
  s.buffer.enable(usable);
}

Status create_file(Call& c, SeqFile& s, uint8_t access) {
  Fcd& f = c.fcd;
  SharedFile& sh = c.shared();
  uint8_t device = sh.device;
  Status st_ = f.file_format == kFormatTemporary ? sh.data.open_virtual()
                                                 : sh.data.open(sh.name, access, 0, true, &device);
  if (!succeeded(st_)) return st_;
  s.end = 0;
  s.physical_end = 0;
  if (s.multiple_unit) {
    uint8_t bytes[kVolumeHeaderSize];
    // An end of 0 marks a volume still being written; seq_close puts in the real one through
    // finish_volume.
    build_volume_header(sh.name, 1, 0, s.max_length, bytes);
    Status w = write_whole(sh.data, 0, bytes, kVolumeHeaderSize);
    if (!succeeded(w)) return w;
    s.end = s.physical_end = kVolumeHeaderSize;
    s.writing_volume = true;
  } else if (s.variable) {
    // Compression may enlarge a record: 800 bytes can become 800 + 100 + 16 = 916. If the worst
    // case exceeds what a two-byte record header can express, creation is refused.
    if (s.compression != 0 && s.rec_header == 2 &&
        worst_compressed(s.max_length) > record_header_limit(2))
      return st9(126);
    FileHeader h;
    h.organisation = kRecordSequential;
    h.compression = s.compression;
    h.recording_mode = f.recording_mode;
    h.max_length = s.max_length;
    h.min_length = s.min_length;
    std::memcpy(h.fcd_copy, &f.text_options, sizeof h.fcd_copy);
    uint8_t bytes[kFileHeaderSize];
    build_file_header(h, bytes);
    Status w = write_whole(sh.data, 0, bytes, kFileHeaderSize);
    if (!succeeded(w)) return w;
    s.end = s.physical_end = kFileHeaderSize;
  } else if (s.line_advancing) {
    // A line-advancing file starts with one line-control byte, so the first record is appended at
    // offset 1.
    uint8_t first = s.lf_only ? 0x0A : 0x0D;
    Status w = write_whole(sh.data, 0, &first, 1);
    if (!succeeded(w)) return w;
    s.end = s.physical_end = 1;
  }
  return kOk;
}

}  // namespace

Status seq_open(Call& c) {
  Fcd& f = c.fcd;
  SharedFile& sh = c.shared();
  OpenFile& file = *c.file;
  uint8_t mode = c.request.open_mode;
  // A further opener shares the state built by the first and gets only a start position. Building
  // it anew would lose the buffered bytes and the logical end the others rely on.
  if (sh.openers > 0 && sh.state) {
    SeqFile& s = seq(c);
    file.next_position = mode == kOpenExtend || mode == kOpenOutput ? s.end : s.header;
    return kOk;
  }
  sh.state = std::make_unique<SeqFile>();
  SeqFile& s = seq(c);
  s.line_sequential = f.organisation == kLineSequential;
  s.line_advancing = f.organisation == kRecordSequential && (f.file_options & kFileTextLines);
  s.text = s.line_sequential || s.line_advancing;
  s.lf_only = (f.text_options & kTextLineFeedOnly) != 0;
  s.multiple_unit = (f.file_options & kFileMultipleUnit) != 0;
  s.device = sh.is_device();
  s.max_length = load_be16(f.max_record_length);
  s.min_length = load_be16(f.min_record_length);
  s.compression = f.compression;
  // Compression makes stored lengths differ from record to record, so fixed records also need the
  // variable layout when compressed.
  s.variable = !s.text && (f.recording_mode == 1 || f.compression != 0);
  s.rec_header = record_header_size(s.max_length);
  s.header = s.multiple_unit ? kVolumeHeaderSize : s.variable ? kFileHeaderSize : 0;
  s.printer = f.file_format == kFormatPrinter &&
              (f.record_options & kRecordPrinterMask) == kRecordPrinter;
  // Either the FCD or the run-time switches N and T can turn these on; neither turns off a flag
  // already set.
  if (s.line_sequential) {
    if (f.text_options & kTextNullInsertion) f.status_type |= kStatusNullInsertion;
    if (f.text_options & kTextTabCompression) f.status_type |= kStatusTabCompression;
    if (rt::switch_bit('N', 0)) f.status_type |= kStatusNullInsertion;
    if (rt::switch_bit('T', 0)) f.status_type |= kStatusTabCompression;
  }
  if (s.multiple_unit && (s.text || s.variable)) return st('3', '9');  // fixed records only
  // Reading backwards needs records of one fixed size, so variable and text files give 3/7.
  if (c.request.reversed && (s.variable || s.text)) return st('3', '7');
  if (!s.text && !s.variable && s.max_length == 0) return st('3', '9');

  bool input = mode == kOpenInput;
  // Plain input without lock bits gets deny 1 and access 1. An exclusive open gets deny 0 and
  // access 3, even for input; the others get 3 and 3. Write-through adds 128, so 3 becomes 131.
  bool deny_write = input && !file.exclusive && !(f.lock_mode & kLockBits);
  uint8_t deny = file.exclusive ? 0 : deny_write ? 1 : 3;
  uint8_t access = input && deny_write ? 1 : 3;
  if (f.access_options & kAccessWriteThrough) access |= 128;

  Status result = kOk;
  if (mode == kOpenOutput || f.file_format == kFormatTemporary) {  // a temporary file is new
    Status cs = create_file(c, s, access);
    if (!succeeded(cs)) return cs;
  } else {
    uint8_t device = sh.device;
    Status os = sh.data.open(sh.name, access, deny, false, &device);
    if (missing(os)) {
      bool optional = (f.file_options & kFileOptional) != 0;
      if (input) {
        if (!optional) return st('3', '5');
        // Nothing is open on disk in this case, which is why seq_close tests is_open before it
        // touches the volume header or the file's size.
        s.not_present = true;
        choose_buffer(c, s);
        return st('0', '5');
      }
      if (f.file_options & kFileNoCreate) return st('3', '5');
      Status cs = create_file(c, s, access);
      if (!succeeded(cs)) return cs;
      // An optional file that had to be created reports 0/5, a success status the caller can tell
      // from a plain open.
      result = optional ? st('0', '5') : kOk;
    } else if (!succeeded(os)) {
      return os;
    } else {
      uint64_t size = 0;
      if (!s.device) {
        Status zs = sh.data.size(&size);
        if (!succeeded(zs)) return zs;
      }
      // Keeps the true size, while s.end may be lower once end markers or unused volume space are
      // left out.
      s.physical_end = size;
      if (s.text) {
        Status es = text_end(sh.data, size, s.line_sequential, &s.end);
        if (!succeeded(es)) return es;
      } else if (s.multiple_unit) {
        uint8_t head[kVolumeHeaderSize] = {};
        uint32_t n = size < kVolumeHeaderSize ? static_cast<uint32_t>(size) : kVolumeHeaderSize;
        if (n > 0 && !succeeded(sh.data.read(0, n, head))) return st9(218);
        uint64_t end = 0;
        // Gets the number of bytes really read, so a file shorter than a volume header is not
        // judged on the zero filling.
        Status vs = check_volume_header(head, n, 1, &end);
        if (!succeeded(vs)) return vs;
        // 0 while the volume is written: the data then end with the file.
        s.end = end == 0 || end > size ? size : end;
        // Keeps the first append from landing inside the header.
        if (s.end < kVolumeHeaderSize) s.end = kVolumeHeaderSize;
        s.writing_volume = mode != kOpenInput;
      } else {
        s.end = size;
        uint8_t head[kFileHeaderSize];
        FileHeader h;
        bool has_header = size >= kFileHeaderSize &&
                          succeeded(sh.data.read(0, kFileHeaderSize, head)) &&
                          parse_file_header(head, kFileHeaderSize, &h);
        if (s.variable && !has_header) return st('3', '9');
        // A file header found on disk decides the layout even if the FCD suggested plain fixed
        // records; the first record then starts after the header instead of at 0.
        if (has_header) {
          Status hs = check_header(c, s, h);
          if (!succeeded(hs)) return hs;
          s.variable = true;
          s.header = kFileHeaderSize;
        }
      }
    }
  }
  choose_buffer(c, s);
  // Extend and output continue at the logical end, and a reversed read starts there and works
  // backwards; the rest begin at the first record.
  if (mode == kOpenExtend || mode == kOpenOutput)
    file.next_position = s.end;
  else if (c.request.reversed)
    file.next_position = s.end;
  else
    file.next_position = s.header;
  return result;
}

Status seq_close(Call& c) {
  SharedFile& sh = c.shared();
  if (!sh.state) {
    sh.data.close();
    return kOk;
  }
  SeqFile& s = seq(c);
  // Comes before the steps below because they fix the end of the file, and pending bytes must be
  // in place by then. It runs for every opener, not just the last.
  Status result = s.buffer.flush(sh.data);
  // The file and its pending bytes stay open so that the program can make room and CLOSE again.
  // When the module itself is closing there is no later try, so closing goes on.
  if (result == st9(7) && !module_area().closing) return result;
  if (sh.openers > 1) return result;  // another opener still uses the file
  if (s.writing_volume && sh.data.is_open()) {
    Status fs = finish_volume(sh.data, 'N', s.end);
    if (succeeded(result) && !succeeded(fs)) result = fs;
  }
  // Bytes past the logical end are removed only if cut_at_close was set; end markers skipped by
  // text_end otherwise stay on disk.
  if (sh.data.is_open() && !s.device && s.physical_end > s.end && s.cut_at_close) {
    Status cut = sh.data.set_end(s.end);
    if (succeeded(result)) result = cut;
  }
  Status closed = sh.data.close();
  if (succeeded(result) && !succeeded(closed)) result = closed;
  // Destroys the object `s` refers to, so it must come after the last use of it. The next OPEN
  // builds a new one.
  sh.state.reset();
  return result;
}

}  // namespace qx::fh::module
