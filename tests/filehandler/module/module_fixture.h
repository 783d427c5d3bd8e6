// Drives the module QXFH directly with a real FCD, its name area and its
// record area, in a fresh directory per test; the module starts afresh for
// each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/module/module_state.h"
#include "filehandler/module/request_cycle.h"
#include "library/page_pool.h"
#include "runtime/big_endian.h"
#include "runtime/run_unit.h"
#include "tests/support/temp_dir.h"

namespace qxtest {

// The status as text: "00", or "9/nnn" when key 1 is '9'.
inline std::string status_text(const qx::fh::Fcd& fcd) {
  if (fcd.status[0] == '9') {
    char buf[8];
    std::snprintf(buf, sizeof buf, "9/%03u", fcd.status[1]);
    return buf;
  }
  return std::string(reinterpret_cast<const char*>(fcd.status), 2);
}

class ModuleFile {
 public:
  ModuleFile(const std::string& name, uint16_t max_length, uint8_t organisation = 1,
             uint8_t recording_mode = 0, uint16_t min_length = 0)
      : name_(300, ' '), area_(static_cast<size_t>(max_length) + 16, ' ') {
    std::memset(&fcd_, 0, sizeof fcd_);
    set_name(name);
    fcd_.organisation = organisation;
    fcd_.open_mode = qx::fh::kClosed;
    fcd_.access_mode = 0x80;
    fcd_.status_type = qx::fh::kStatusAnsi85;
    fcd_.recording_mode = recording_mode;
    qx::store_be16(fcd_.max_record_length, max_length);
    qx::store_be16(fcd_.min_record_length, min_length);
    qx::store_be16(fcd_.record_length, max_length);
    fcd_.record_area = area_.data() + 8;  // room before it for a control byte
    fcd_.file_name = name_.data();
  }

  void set_name(const std::string& name) {
    std::fill(name_.begin(), name_.end(), ' ');
    std::memcpy(name_.data(), name.data(), name.size());
    qx::store_be16(fcd_.name_length, static_cast<uint16_t>(name_.size()));
  }

  qx::fh::Fcd& fcd() { return fcd_; }
  bool status_is_open() const { return fcd_.open_mode != qx::fh::kClosed; }

  std::string op(uint16_t code) {
    uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    void* params[2] = {bytes, &fcd_};
    QXFH(2, params);
    return status_text(fcd_);
  }

  // Writes `data` as the record (its length is the record length).
  std::string write(const std::string& data, uint16_t code = qx::fh::kOpWrite) {
    uint16_t max = qx::load_be16(fcd_.max_record_length);
    std::memset(fcd_.record_area, ' ', max);
    std::memcpy(fcd_.record_area, data.data(), std::min<size_t>(data.size(), max));
    qx::store_be16(fcd_.record_length, static_cast<uint16_t>(data.size()));
    return op(code);
  }

  // The record just read (its current record length).
  std::string record() const {
    return std::string(reinterpret_cast<const char*>(fcd_.record_area),
                       qx::load_be16(fcd_.record_length));
  }
  uint8_t* record_area() { return fcd_.record_area; }

 private:
  qx::fh::Fcd fcd_;
  std::vector<char> name_;
  std::vector<uint8_t> area_;
};

// A test with a fresh module and directory.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qx::rt::ensure_initialised();  // as in a program: the run-time has started
    qx::fh::module::reset_module_for_tests();
  }
  void TearDown() override {
    qx::fh::module::reset_module_for_tests();
    qx::lib::clear_page_pool();  // as the end of a run does: temporary files' pages
  }
  std::string path(const std::string& name) const { return dir_.file(name); }
  TempDir dir_;
};

}  // namespace qxtest
