// The indexed-file engine: every operation on an indexed file in the
// handler's own formats (3 and 4), called by the file-handler module with
// the program's FCD once the module has done the steps common to all
// organisations. A status is the two status bytes as one big-endian
// 16-bit value ("00" = 0x3030, 9/041 = 0x3929).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "filehandler/fcd.h"

namespace qx::fh::indexed {

struct Settings {
  uint32_t node_size = 0;    // 0: option byte 90, else chosen by key length; 2/4 or 1024/4096
  uint32_t index_cache = 0;  // INDEXCACHE as clamped by the configuration (0: 16384)
  uint32_t data_cache = 0;   // DATACACHE
  bool write_through = false;
  bool key_check = true;     // KEYCHECK
  bool fast_read = true;     // FASTREAD (a deleted slot is never returned either way)
  int deny = -1;             // deny mode of the byte streams; -1: exclusive (see ByteFile)
  int max_levels = 12;       // tree height limit; lowered only by tests
};

class IndexedFile;

}  // namespace qx::fh::indexed

// The open-file state is opaque: it is destroyed inside the engine, so
// that holders of a std::unique_ptr<IndexedFile> need not see it.
template <>
struct std::default_delete<qx::fh::indexed::IndexedFile> {
  void operator()(qx::fh::indexed::IndexedFile* f) const;
};

namespace qx::fh::indexed {

// OPEN (any open operation code). On success (a status starting with "0")
// `out` holds the open file.
uint16_t open(Fcd& fcd, uint16_t op, const std::string& data_name, const std::string& index_name,
              const Settings& settings, std::unique_ptr<IndexedFile>& out);
// Every other operation code on an open indexed file.
uint16_t operate(IndexedFile& file, uint16_t op, Fcd& fcd);
// CLOSE (and the close variants); frees `file` on every path.
uint16_t close(std::unique_ptr<IndexedFile>& file, uint16_t op, Fcd& fcd);
// The query request: record lengths, recording mode, format, compression
// and the key definition block from the file itself (the file is not open).
uint16_t query(Fcd& fcd, const std::string& data_name, const std::string& index_name);

}  // namespace qx::fh::indexed
