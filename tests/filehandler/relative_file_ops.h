// Relative-key helpers over a test file of either handler (an FcdFile of the
// built-in handlers or a ModuleFile of the module): set the key, then act.
#pragma once

#include <cstdint>
#include <string>

#include "filehandler/fcd.h"
#include "runtime/big_endian.h"

namespace qxtest {

template <typename File>
class RelativeFileOps : public File {
 public:
  using File::File;

  void key(uint32_t k) { qx::store_be32(this->fcd().relative_key, k); }
  uint32_t key() { return qx::load_be32(this->fcd().relative_key); }
  std::string write_at(uint32_t k, const std::string& text) {
    key(k);
    return this->write(text);
  }
  std::string read_at(uint32_t k) {
    key(k);
    return this->op(qx::fh::kOpReadRandom);
  }
  std::string start(uint16_t code, uint32_t k) {
    key(k);
    return this->op(code);
  }
  // The first bytes of the record area.
  std::string text(size_t n) { return this->record().substr(0, n); }
};

}  // namespace qxtest
