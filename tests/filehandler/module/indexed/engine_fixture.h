// Drives the indexed engine through its own entry points with a real FCD,
// a key definition block and files in a fresh temporary directory.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/module/indexed/indexed_file.h"
#include "runtime/big_endian.h"
#include "tests/support/temp_dir.h"

namespace qxtest {

// Describes one key for key_block(). The compression byte is copied as it is, and sparse_char
// counts only when `sparse` is set.
struct KeySpec {
  std::vector<std::pair<uint32_t, uint32_t>> parts;  // offset, length
  bool duplicates = false;
  uint8_t compression = 0;
  uint8_t type = 0;  // of every part
  bool sparse = false;
  uint8_t sparse_char = ' ';
};

// The key definition block for `keys`.
inline std::vector<uint8_t> key_block(const std::vector<KeySpec>& keys) {
  size_t parts = 0;
  for (const KeySpec& k : keys) parts += k.parts.size();
  // A 14-byte header, then 16 bytes for each key, then 10 for each part. Two keys of one part each
  // take 14 + 32 + 20 = 66 bytes, with the parts at 46 and 56.
  size_t total = 14 + 16 * keys.size() + 10 * parts;
  std::vector<uint8_t> b(total, 0);
  qx::store_be16(b.data(), static_cast<uint16_t>(total));
  qx::store_be16(b.data() + 6, static_cast<uint16_t>(keys.size()));
  size_t at = 14 + 16 * keys.size();
  for (size_t i = 0; i < keys.size(); ++i) {
    uint8_t* d = b.data() + 14 + 16 * i;
    qx::store_be16(d, static_cast<uint16_t>(keys[i].parts.size()));
    // Offset from the start of the block to the key's first part; its other parts follow directly.
    qx::store_be16(d + 2, static_cast<uint16_t>(at));
    d[4] = static_cast<uint8_t>((keys[i].duplicates ? 0x40 : 0) | (keys[i].sparse ? 0x02 : 0));
    d[5] = keys[i].compression;
    d[6] = keys[i].sparse ? keys[i].sparse_char : 0;
    for (auto& p : keys[i].parts) {
      // Within a part the type is at byte 1, the offset at 2 and the length at 6; byte 0 stays
      // zero.
      b[at + 1] = keys[i].type;
      qx::store_be32(b.data() + at + 2, p.first);
      qx::store_be32(b.data() + at + 6, p.second);
      at += 10;
    }
  }
  return b;
}

inline std::string status_text(uint16_t s) {
  // After a '9' the low byte is a binary number, so 0x39A1 becomes "9/161". Other statuses are two
  // characters: 0x3030 is "00".
  if ((s >> 8) == '9') {
    char buf[8];
    std::snprintf(buf, sizeof buf, "9/%03u", s & 0xFF);
    return buf;
  }
  return std::string{static_cast<char>(s >> 8), static_cast<char>(s & 0xFF)};
}

// Owns all the storage the FCD points to. The FCD holds raw pointers into record_ and block_, so
// neither vector may be resized while it is in use; changing bytes in place is fine.
class Engine {
 public:
  Engine(const std::string& base, uint16_t max_length, const std::vector<KeySpec>& keys,
         uint8_t format = 3, bool variable = false, uint16_t min_length = 0)
      : data_(base), index_(base + ".idx"), block_(key_block(keys)), record_(max_length, ' ') {
    std::memset(&fcd_, 0, sizeof fcd_);
    fcd_.organisation = qx::fh::kIndexed;
    fcd_.access_mode = 8;  // dynamic
    fcd_.open_mode = qx::fh::kClosed;
    fcd_.file_format = format;
    fcd_.recording_mode = variable ? 1 : 0;
    qx::store_be16(fcd_.max_record_length, max_length);
    // Fixed-length files use max_length for both limits and ignore min_length.
    qx::store_be16(fcd_.min_record_length, variable ? min_length : max_length);
    qx::store_be16(fcd_.record_length, max_length);
    fcd_.record_area = record_.data();
    fcd_.key_definition = block_.data();
  }
  ~Engine() {
    // Closes a file left open when a failed ASSERT ends a test early; after abandon() there is
    // nothing left to close.
    if (file_) qx::fh::indexed::close(file_, qx::fh::kOpClose, fcd_);
  }

  qx::fh::Fcd& fcd() { return fcd_; }
  qx::fh::indexed::Settings& settings() { return settings_; }
  std::vector<uint8_t>& block() { return block_; }
  const std::string& data_name() const { return data_; }
  const std::string& index_name() const { return index_; }
  bool is_open() const { return file_ != nullptr; }

  std::string open(uint16_t op) {
    return status_text(
        qx::fh::indexed::open(fcd_, op, data_, index_, settings_, file_));
  }
  std::string op(uint16_t code) {
    // Matches no real status, so a test that goes on after a failed open gets a failed comparison
    // and not a null dereference.
    if (!file_) return "closed";
    return status_text(qx::fh::indexed::operate(*file_, code, fcd_));
  }
  // Drops the open file without CLOSE, as a program that ends abruptly.
  void abandon() { file_.reset(); }
  std::string close() {
    return status_text(qx::fh::indexed::close(file_, qx::fh::kOpClose, fcd_));
  }
  // Pads with blanks and cuts text that is too long. A fixed-length file always gets the full
  // length: "0001" in an 8-byte record has length 8, in a variable file 4.
  void set_record(const std::string& text) {
    std::memset(record_.data(), ' ', record_.size());
    std::memcpy(record_.data(), text.data(), std::min(text.size(), record_.size()));
    qx::store_be16(fcd_.record_length, static_cast<uint16_t>(std::min(text.size(), record_.size())));
    if (fcd_.recording_mode == 0) qx::store_be16(fcd_.record_length, static_cast<uint16_t>(record_.size()));
  }
  std::string write(const std::string& text) {
    set_record(text);
    return op(qx::fh::kOpWrite);
  }
  std::string rewrite(const std::string& text) {
    set_record(text);
    return op(qx::fh::kOpRewrite);
  }
  // Key 0 is the prime key; alternates count from 1 in the order given to the constructor.
  void set_key(uint16_t k) { qx::store_be16(fcd_.key_or_lines, k); }
  // Cut to the length in the FCD, so after a read it shows the length the engine reported, with
  // trailing blanks included for fixed-length records.
  std::string record() const {
    return std::string(reinterpret_cast<const char*>(record_.data()), record_length());
  }
  uint32_t record_length() const { return qx::load_be16(fcd_.record_length); }
  uint32_t record_address() const { return qx::load_be32(fcd_.record_address); }

 private:
  std::string data_, index_;
  std::vector<uint8_t> block_;
  std::vector<uint8_t> record_;
  qx::fh::Fcd fcd_;
  qx::fh::indexed::Settings settings_;
  std::unique_ptr<qx::fh::indexed::IndexedFile> file_;
};

}  // namespace qxtest
