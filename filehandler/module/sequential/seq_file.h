// Line-sequential (organisation 0) and record-sequential (organisation 1)
// files in the module: the state of one physical file and the routines of
// the organisation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filehandler/module/call.h"
#include "filehandler/module/sequential/seq_buffer.h"

namespace qx::fh::module {

struct SeqFile : OrganisationState {
  // Kind.
  bool text = false;            // line-sequential, or line-advancing record file
  bool line_sequential = false;
  bool line_advancing = false;  // record-sequential written as text lines
  bool variable = false;        // 128-byte file header and slots
  bool printer = false;
  bool lf_only = false;
  bool multiple_unit = false;
  bool not_present = false;  // an optional input file that does not exist
  bool device = false;
  bool writing_volume = false;  // a multiple-unit volume opened for output or extend
  // Record format of the file.
  uint32_t max_length = 0;
  uint32_t min_length = 0;
  uint32_t header = 0;      // bytes before the first record
  uint32_t rec_header = 2;  // record-header size of a variable file
  uint8_t compression = 0;
  // Positions.
  uint64_t end = 0;           // logical end of file
  uint64_t physical_end = 0;  // where the bytes on disk end
  bool cut_at_close = false;  // the logical end moved below the bytes on disk
  SeqBuffer buffer;
  std::vector<uint8_t> scratch;  // a slot or line being built
};

inline SeqFile& seq(Call& c) { return static_cast<SeqFile&>(*c.shared().state); }

Status seq_open(Call& c);
Status seq_close(Call& c);

// Record files (fixed and variable).
Status record_write(Call& c);
Status record_read_next(Call& c);
Status record_read_at(Call& c);
Status record_rewrite(Call& c);
Status record_delete(Call& c);
Status record_file_request(Call& c);

// Text files (line-sequential, line-advancing).
Status text_write(Call& c);
Status text_read_next(Call& c);
Status text_read_at(Call& c);
Status text_rewrite(Call& c);

// Multiple-unit files (seq_volumes.cc): the 256-byte header of a volume.
constexpr uint32_t kVolumeHeaderSize = 256;
constexpr uint64_t kVolumeCapacity = 0x7FFFFF;
void build_volume_header(const std::string& name, uint32_t volume, uint64_t end,
                         uint32_t record_length, uint8_t* out);
// 9/218 unless `h` is the header of volume `volume`; its end position.
Status check_volume_header(const uint8_t* h, uint32_t size, uint32_t volume, uint64_t* end);
// Puts the continuation flag and the end of the data into the header.
Status finish_volume(ByteFile& f, char flag, uint64_t end);

// Appends bytes at the logical end of file.
Status append_bytes(Call& c, const uint8_t* bytes, uint32_t n);

// The record bytes a write takes from the record area, after CODESET (on a
// copy): `length` bytes, in c's scratch or in the record area itself.
const uint8_t* outgoing_record(Call& c, uint32_t length, std::vector<uint8_t>& copy);

}  // namespace qx::fh::module
