// The per-file state of the built-in relative handler and its slot I/O.
//
// Record k lives in slot k: the L bytes of the record, then a marker of
// 0x0D 0x0A (or 0x0A alone with status-type bit 3). A slot whose last byte
// is 0 holds no record. What the program sees (current record number, slot
// count, last action, lock flags, record address) lives in the FCD; the
// rest is kept here, one record per open FCD.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/frontend/builtin_files/builtin_fcd.h"
#include "filehandler/frontend/builtin_files/open_file.h"
#include "filehandler/frontend/relative/rel_block_cache.h"

namespace qx::fh::rel {

using builtin::Outcome;

// The largest relative key whose slot the handler addresses: keys are
// signed 32-bit numbers to the program.
constexpr uint32_t kLargestKey = 0x7FFFFFFFu;

struct RelFile {
  builtin::OpenedFile os;
  builtin::OpenState st;
  uint8_t mode = kClosed;
  uint32_t record_length = 0;  // L
  uint32_t marker_length = 2;  // M
  uint64_t slot_size = 0;      // S = L + M
  std::vector<uint8_t> slot;   // one slot's bytes, read or to be written
  // A file opened for output is new and exclusive: which slots hold a
  // record is known without reading them.
  bool fresh = false;
  std::vector<bool> written;
  // Set while no other opener can see the file: its bytes are read and
  // written here and reach the file at CLOSE.
  std::unique_ptr<BlockCache> cache;

  void mark_written(uint32_t k) {
    if (!fresh) return;
    if (written.size() <= k) written.resize(k + 1 + k / 2);
    written[k] = true;
  }

  uint64_t offset_of(uint32_t k) const { return static_cast<uint64_t>(k - 1) * slot_size; }
  bool present() const { return slot.back() != 0; }
};

RelFile* find_file(const Fcd* fcd);
RelFile& new_file(const Fcd* fcd);
void forget_file(const Fcd* fcd);
// COMMIT and ROLLBACK: every file open I-O gives up its record locks.
void release_io_locks();

// The file's bytes, through the cache when there is one.
platform::OsError read_bytes(RelFile& file, uint64_t offset, void* data, size_t n, size_t* got);
platform::OsError write_bytes(RelFile& file, uint64_t offset, const void* data, size_t n,
                              size_t* written);
platform::OsError size_of(RelFile& file, uint64_t* size);

enum class SlotRead { kPresent, kEmpty, kEnd, kPartial, kError };

// Reads slot k into file.slot.
SlotRead read_slot(RelFile& file, uint32_t k, Outcome* failure);
// Reads the slot at a byte position (READ DIRECT, record-address mode).
SlotRead read_slot_at(RelFile& file, uint64_t offset, Outcome* failure);

enum class SlotStatus { kBeyondEnd, kEmpty, kPresent, kError };

// The status of slot k; the known slot count is refreshed from the
// file size first when k lies beyond it.
SlotStatus slot_status(RelFile& file, uint32_t k, Outcome* failure);

// Refreshes the known slot count from the file size and returns it.
uint32_t refresh_slot_count(RelFile& file);

// Writes file.slot (data from the record area, then the marker) at `offset`.
Outcome write_record_slot(RelFile& file, const Fcd* fcd, uint64_t offset);
// Writes S zero bytes at `offset`.
Outcome write_empty_slot(RelFile& file, uint64_t offset);

// Copies the data bytes of file.slot into the record area.
void deliver(const RelFile& file, Fcd* fcd);

Outcome rel_open(uint8_t mode, Fcd* fcd);
Outcome rel_close(uint8_t second, Fcd* fcd);
Outcome rel_read(uint8_t second, Fcd* fcd);
Outcome rel_start(uint8_t second, Fcd* fcd);
Outcome rel_write(Fcd* fcd);
Outcome rel_rewrite_or_delete(bool rewrite, Fcd* fcd);
Outcome rel_get_position(Fcd* fcd);
Outcome rel_unlock(uint8_t second, Fcd* fcd);

}  // namespace qx::fh::rel
