// Relative files (organisation 3) in the module: slots addressed by record
// number. A fixed file is its slots from offset 0; a variable file starts
// with the 128-byte file header and each slot holds a record header before
// the record. Every slot ends with a marker, 0x0D 0x0A (0x0A alone with
// text option bit 3); a slot whose last byte is 0 holds no record.
#pragma once

#include <cstdint>
#include <vector>

#include "filehandler/module/call.h"

namespace qx::fh::module {

// Keys are signed 32-bit numbers to the program: larger ones have no slot.
constexpr uint32_t kLargestRelativeKey = 0x7FFFFFFFu;

// The physical file.
struct RelativeFile : OrganisationState {
  bool variable = false;
  bool lf_only = false;
  bool not_present = false;  // an optional input file that does not exist
  uint32_t max_length = 0;
  uint32_t min_length = 0;
  uint32_t header = 0;      // 128 for variable files
  uint32_t rec_header = 0;  // record-header bytes of a variable slot
  uint32_t slot = 0;        // slot length
  uint64_t size = 0;        // the file's size as last seen
  std::vector<uint8_t> scratch;

  uint64_t offset_of(uint32_t k) const {
    return header + static_cast<uint64_t>(k - 1) * slot;
  }
  uint32_t marker() const { return lf_only ? 1 : 2; }
};

// One open of it: the current record.
struct RelativeOpen : OrganisationState {
  uint32_t current = 0;  // the current record (0: none yet)
  bool at_end = false;   // no valid position: READ NEXT gives "46"
  bool started = false;  // START found `current`: the next read delivers it
};

RelativeFile& relative(Call& c);
RelativeOpen& relative_open_state(Call& c);

Status relative_file_open(Call& c);
Status relative_file_close(Call& c);
Status relative_file_operate(Call& c);

}  // namespace qx::fh::module
