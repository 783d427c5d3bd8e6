/*
 * Learns how an existing file is laid out by resolving the FCD's name to a data file, plus an
 * index file when the organisation calls for one, and examining their leading bytes. A recognised
 * header in the data file fills the FCD directly. Without one, only the index file's dictionary
 * can identify the file, so other organisations end with -1.
 */
#include "filehandler/frontend/file_query.h"

#include <cstring>
#include <string>

#include "library/byte_stream.h"
#include "library/resname.h"
#include "runtime/big_endian.h"

namespace qx::fh {

namespace {

constexpr uint8_t kDiskFile = 10;
constexpr int32_t kNotFound = 0x390D;

// An open byte stream, closed when it goes out of scope.
class Stream {
 public:
  int32_t open(const char* name) {
    uint8_t access = 1, deny = 3, device = 0;
    int32_t rc = CBL_OPEN_FILE(name, &access, &deny, &device, handle_);
    open_ = rc == 0;
    return rc;
  }
  // Reads `n` bytes at `offset`; false unless all of them came.
  bool read(uint64_t offset, void* buffer, uint32_t n) {
    uint8_t off[8], count[4], flags = 0;
    store_be64(off, offset);
    store_be32(count, n);
    return CBL_READ_FILE(handle_, off, count, &flags, buffer) == 0;
  }
  ~Stream() {
    if (open_) CBL_CLOSE_FILE(handle_);
  }

 private:
  uint8_t handle_[4] = {};
  bool open_ = false;
};

bool is_file_header(const uint8_t* b) {
  return (b[0] == 0x30 && b[1] == 0x7E && b[2] == 0 && b[3] == 0) ||
         (b[0] == 0x30 && b[1] == 0 && b[2] == 0 && b[3] == 0x7C);
}

// Format and recording mode from a 128-byte file header.
bool take_header(Stream& s, Fcd* fcd, bool set_organisation) {
  uint8_t header[128];
  // The FCD is written only once the whole header has arrived, so a file shorter than 128 bytes
  // leaves it as it was.
  if (!s.read(0, header, sizeof header)) return false;
  if (set_organisation) fcd->organisation = header[39];
  fcd->file_format = header[43];
  fcd->recording_mode = header[48];
  return true;
}

}  // namespace

int32_t query_file(Fcd* fcd) {
  std::string name = fcd_file_name(*fcd);
  name.push_back(' ');
  bool pair = fcd->organisation == kIndexed || fcd->organisation == kOrganisationFromFile;
  uint8_t flags = pair ? 1 : 0, mode = 0, device = 0, work[2] = {};
  char data[300], index[300];
  std::memset(data, ' ', sizeof data);
  std::memset(index, ' ', sizeof index);
  int32_t rc = CBL_RESNAME(&flags, &mode, &device, name.c_str(), data, index, work);
  if (rc != 0) return rc;
  if (device != kDiskFile) return 0;

  // Saved before take_header, which may replace organisation 255 with the header's byte 39. The
  // indexed test below needs the new value, while `pair` still reflects the old one.
  bool from_file = fcd->organisation == kOrganisationFromFile;
  Stream data_file;
  rc = data_file.open(data);
  if (rc != 0) return rc;
  uint8_t first[4];
  if (!data_file.read(0, first, sizeof first)) return -1;
  if (is_file_header(first)) {
    take_header(data_file, fcd, from_file);
    if (fcd->organisation == kIndexed && pair) {
      // The index file's header, when readable, overrides the format and recording mode taken from
      // the data file; otherwise those values stand.
      Stream index_file;
      uint8_t ifirst[4];
      if (index_file.open(index) == 0 && index_file.read(0, ifirst, 4) && is_file_header(ifirst))
        take_header(index_file, fcd, false);
    }
    return 0;
  }
  if (!pair) return -1;
  Stream index_file;
  rc = index_file.open(index);
  // A missing index means an unrecognised file (-1), not an open failure.
  if (rc == kNotFound) return -1;
  if (rc != 0) return rc;
  uint8_t dictionary[8];
  if (!index_file.read(0, dictionary, sizeof dictionary)) return -1;
  if (!(dictionary[0] == 0xFE && dictionary[1] == 0x53 && dictionary[2] == 0x02 &&
        dictionary[3] == 0x02))
    return -1;
  // Only bit 0 counts: 0x03 gives format 1, 0x02 gives format 2.
  fcd->file_format = (dictionary[7] & 1) ? 1 : 2;
  if (from_file) fcd->organisation = kIndexed;
  return 0;
}

}  // namespace qx::fh
