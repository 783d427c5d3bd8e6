// An FCD with its name and record areas, for driving EXTFH in tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/frontend/extfh.h"
#include "runtime/big_endian.h"

namespace qxtest {

class FcdFile {
 public:
  FcdFile(const std::string& name, uint16_t record_length, uint8_t organisation = 0)
      : name_(300, ' '), record_(record_length, ' ') {
    std::memset(&fcd_, 0, sizeof fcd_);
    std::memcpy(name_.data(), name.data(), name.size());
    fcd_.organisation = organisation;
    fcd_.open_mode = qx::fh::kClosed;
    fcd_.access_mode = 0x80;  // a status item: failures come back as statuses
    fcd_.status_type = qx::fh::kStatusAnsi85;
    qx::store_be16(fcd_.name_length, static_cast<uint16_t>(name_.size()));
    qx::store_be16(fcd_.max_record_length, record_length);
    qx::store_be16(fcd_.record_length, record_length);
    fcd_.record_area = record_.data();
    fcd_.file_name = name_.data();
  }

  qx::fh::Fcd& fcd() { return fcd_; }

  // Runs an operation and returns the status as two characters ("9/nnn"
  // for key 1 '9').
  std::string op(uint16_t code) {
    uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    EXTFH(bytes, &fcd_);
    return status();
  }

  std::string status() const {
    if (fcd_.status[0] == '9') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "9/%03u", fcd_.status[1]);
      return buf;
    }
    return std::string(reinterpret_cast<const char*>(fcd_.status), 2);
  }

  // Writes `text` padded with spaces to the record length.
  std::string write(const std::string& text, uint16_t code = qx::fh::kOpWrite) {
    std::memset(record_.data(), ' ', record_.size());
    std::memcpy(record_.data(), text.data(), std::min(text.size(), record_.size()));
    return op(code);
  }

  std::string record() const {
    return std::string(reinterpret_cast<const char*>(record_.data()), record_.size());
  }
  uint8_t* record_area() { return record_.data(); }

 private:
  qx::fh::Fcd fcd_;
  std::vector<char> name_;
  std::vector<uint8_t> record_;
};

}  // namespace qxtest
