// A file opened through EXTFH (the front end, and the module for the
// organisations it serves), with its own name and record areas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filehandler/fcd.h"

namespace qx::qxfile {

struct RecordShape {
  uint8_t organisation = fh::kRecordSequential;
  uint32_t max_length = 0;
  uint32_t min_length = 0;
  bool variable = false;
  uint8_t format = 0;
  std::vector<uint8_t> key_block;  // indexed files
};

class RecordFile {
 public:
  explicit RecordFile(const std::string& name, const RecordShape& shape);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // Runs an operation; returns the status as text ("00", "9/041").
  std::string op(uint16_t code);
  std::string status() const;
  bool ok() const { return fcd_.status[0] == '0'; }

  // The current record (after a read) and its length.
  const uint8_t* record() const { return record_.data(); }
  uint32_t length() const;
  // Puts a record into the record area for a WRITE.
  void set_record(const uint8_t* data, uint32_t length);
  // Key of reference for START and sequential reads.
  void set_key(uint16_t k);
  fh::Fcd& fcd() { return fcd_; }

 private:
  fh::Fcd fcd_;
  std::vector<char> name_;
  std::vector<uint8_t> record_;
  std::vector<uint8_t> key_block_;
};

}  // namespace qx::qxfile
