// One byte stream of an open file, through the library's byte-stream
// routines. Reads, writes and closes are tried up to five times while they
// fail; the result of the last try counts. A write of 0 bytes (which would
// move the end of the file) is never issued for data: set_end is the only
// way to do that.
#pragma once

#include <cstdint>
#include <string>

#include "filehandler/module/status.h"

namespace qx::fh::module {

class ByteFile {
 public:
  ~ByteFile() { close(); }

  // Opens (or, with `create`, creates or truncates) `name`; `device` is the
  // device code asked for and receives the one found.
  Status open(const std::string& name, uint8_t access, uint8_t deny, bool create,
              uint8_t* device);
  // Opens a new, empty virtual file (file format 14: a temporary file kept
  // in memory instead of on disk). Its size is kept here.
  Status open_virtual();
  bool is_virtual() const { return virtual_; }
  bool is_open() const { return open_; }
  Status read(uint64_t offset, uint32_t count, void* buffer);
  Status write(uint64_t offset, uint32_t count, const void* buffer);
  Status set_end(uint64_t offset);
  Status size(uint64_t* out);
  Status flush();
  Status close();
  const uint8_t* handle() const { return handle_; }

 private:
  uint8_t handle_[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  bool open_ = false;
  bool virtual_ = false;
  uint16_t virtual_handle_ = 0;
  uint8_t virtual_status_ = 0;
  uint64_t virtual_size_ = 0;
};

// Counts and faults for tests and benchmarks.
struct ByteFileCounters {
  uint64_t reads = 0;   // calls of CBL_READ_FILE made for data
  uint64_t writes = 0;  // calls of CBL_WRITE_FILE
};
ByteFileCounters& byte_file_counters();

// A test fault: while `failing_writes` is above 0 each write attempt (not
// set_end) writes at most `bytes_before_failure` bytes, reports 9/007 and
// counts one down. The production path never sets it.
struct ByteFileFaults {
  int failing_writes = 0;
  uint32_t bytes_before_failure = 0;
};
ByteFileFaults& byte_file_faults();

}  // namespace qx::fh::module
