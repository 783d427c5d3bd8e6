/*
 * Builds one file control block and runs every operation on the file through EXTFH with it. The
 * block holds raw pointers into this object's own name, record and key buffers, so those must not
 * be resized while the object lives. Callers fill the record area with set_record, run op, then
 * read the status and the record back from the same block.
 */
#include "tools/qxfile/record_file.h"

#include <cstdio>
#include <cstring>

#include "filehandler/frontend/extfh.h"
#include "runtime/big_endian.h"

namespace qx::qxfile {

RecordFile::RecordFile(const std::string& name, const RecordShape& shape)
    : name_(name.size() + 1, ' '), record_(shape.max_length + 1, ' '), key_block_(shape.key_block) {
  std::memset(&fcd_, 0, sizeof fcd_);
  std::memcpy(name_.data(), name.data(), name.size());
  fcd_.organisation = shape.organisation;
  fcd_.open_mode = fh::kClosed;
  fcd_.access_mode = 0x80 | 8;  // a status item, dynamic access
  fcd_.status_type = fh::kStatusAnsi85;
  fcd_.error_options = fh::kErrorNoRuntimeError;
  fcd_.recording_mode = shape.variable ? 1 : 0;
  fcd_.file_format = shape.format;
  store_be16(fcd_.name_length, static_cast<uint16_t>(name_.size()));
  store_be16(fcd_.max_record_length, static_cast<uint16_t>(shape.max_length));
  store_be16(fcd_.min_record_length, static_cast<uint16_t>(shape.min_length));
  store_be16(fcd_.record_length, static_cast<uint16_t>(shape.max_length));
  fcd_.record_area = record_.data();
  fcd_.file_name = name_.data();
  if (!key_block_.empty()) fcd_.key_definition = key_block_.data();
}

RecordFile::~RecordFile() {
  // Relies on EXTFH keeping open_mode current, as nothing in this class changes it after
  // construction.
  if (fcd_.open_mode != fh::kClosed) op(fh::kOpClose);
}

std::string RecordFile::op(uint16_t code) {
  uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  EXTFH(bytes, &fcd_);
  return status();
}

std::string RecordFile::status() const {
  if (fcd_.status[0] == '9') {
    char buf[8];
    // After a '9' the second byte is a binary number, so 41 becomes "9/041".
    std::snprintf(buf, sizeof buf, "9/%03u", fcd_.status[1]);
    return buf;
  }
  return std::string(reinterpret_cast<const char*>(fcd_.status), 2);
}

uint32_t RecordFile::length() const { return load_be16(fcd_.record_length); }

void RecordFile::set_record(const uint8_t* data, uint32_t length) {
  uint32_t max = static_cast<uint32_t>(record_.size() - 1);
  if (length > max) length = max;
  // Blanks the whole area first, so a short record carries no bytes of the previous one; data must
  // not point into this area.
  std::memset(record_.data(), ' ', record_.size());
  std::memcpy(record_.data(), data, length);
  store_be16(fcd_.record_length, static_cast<uint16_t>(fcd_.recording_mode ? length : max));
}

void RecordFile::set_key(uint16_t k) { store_be16(fcd_.key_or_lines, k); }

}  // namespace qx::qxfile
