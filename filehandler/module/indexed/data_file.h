// The data file's slots: reading a record at its record address (through
// a forwarding slot), finding room for a new record (the free data list or
// the end of the file), rewriting in place or moving, freeing, and walking
// the slots in file order.
//
// Free list: a free slot (type 2) keeps its slot length in its header and
// holds the address of the next free slot (0 at the end) in its first 4
// data bytes. A slot shorter than its record (type 5) keeps the slot's
// length in its header and the number of unused bytes in the last two
// bytes of the slot.
#pragma once

#include <cstdint>
#include <vector>

#include "filehandler/module/indexed/byte_file.h"
#include "filehandler/module/indexed/format.h"

namespace qx::fh::indexed {

struct SlotInfo {
  uint32_t address = 0;  // the record address (home slot)
  uint8_t type = 0;      // type at the record address
  uint32_t size = 0;     // slot size at the record address
  uint32_t target = 0;   // where the data lives when forwarded (else address)
  uint32_t target_size = 0;
  uint8_t target_type = 0;
};

// Where a new slot goes; made before anything is written.
struct SlotPlan {
  uint32_t address = 0;
  uint32_t size = 0;         // bytes the record (and occurrence slot) take
  uint32_t free_size = 0;    // size of the free slot reused, 0 at the end
  uint32_t free_next = 0;
  uint32_t predecessor = 0;  // free slot before the reused one, 0 = head
};

class DataFile {
 public:
  // `cache_bytes`: the DATACACHE buffer (0: none); used only when the
  // largest slot is smaller than it.
  DataFile(ByteFile* file, IndexHeader* header, uint32_t occurrence_slot_length,
           uint32_t cache_bytes = 0);

  uint32_t header_width() const { return width_; }
  uint32_t record_slot_size(uint32_t length) const { return slot_size(width_, length); }
  uint32_t occurrence_slot_size() const {
    return occ_length_ ? slot_size(width_, occ_length_) : 0;
  }

  // Reads the record at `address` into `out` (max length bytes). kNotFound
  // for a free or moved slot or an address that is no record address;
  // 9/018 for a slot cut short or with an impossible header; 9/077 for a
  // forwarding chain.
  uint16_t read(uint32_t address, uint8_t* out, uint32_t* length, SlotInfo* info);
  // The occurrence numbers kept after the record (format 4).
  uint16_t read_occurrences(const SlotInfo& info, uint32_t* occ);
  uint16_t write_occurrences(const SlotInfo& info, const uint32_t* occ);

  // Finds room for `bytes`; "24" when it would start at or past 2 GiB.
  uint16_t plan(uint32_t bytes, SlotPlan* plan);
  // Writes a new record (and its occurrence slot) as planned.
  uint16_t write_new(const SlotPlan& plan, const uint8_t* record, uint32_t length,
                     const uint32_t* occ);
  // Whether `length` fits the record's present slot.
  bool fits(const SlotInfo& info, uint32_t length) const;
  // Rewrites in place (fits) or to `plan` (moved; the home slot forwards).
  uint16_t rewrite(const SlotInfo& info, const uint8_t* record, uint32_t length,
                   const SlotPlan* plan);
  // Frees the record's slots.
  uint16_t free(const SlotInfo& info);

  // The slot at `address` in file order: its type and size; 9/018 when
  // it cannot be read or runs past the end.
  uint16_t slot_at(uint32_t address, uint8_t* type, uint32_t* size);

 private:
  uint16_t read_slot(uint32_t address, uint32_t want, uint8_t* type, uint32_t* size);
  uint16_t write_record_slot(uint32_t address, uint32_t size, uint8_t base_type,
                             const uint8_t* record, uint32_t length);
  uint16_t put_free(uint32_t address, uint32_t size);
  uint16_t set_free_next(uint32_t predecessor, uint32_t next);
  // The smallest remainder worth keeping as a free slot: room for a record
  // of the minimum length (and its occurrence slot). Smaller remainders
  // stay with the record (type 5), so that the free list never fills with
  // pieces no record fits.
  uint32_t min_useful() const {
    return slot_size(width_, header_->min_length) + occurrence_slot_size();
  }
  // Reads and writes of the data file, through the data buffer when there
  // is one (writes go to the file at once and update the buffer).
  uint16_t get(uint64_t at, void* out, uint32_t n);
  uint16_t put(uint64_t at, const void* data, uint32_t n);

  ByteFile* file_;
  IndexHeader* header_;
  uint32_t width_;
  uint32_t occ_length_;
  uint32_t max_slot_;
  std::vector<uint8_t> buf_;
  std::vector<uint8_t> block_;  // the data buffer; empty when none
  uint64_t block_start_ = 0;
  uint32_t block_length_ = 0;   // valid bytes in it
};

}  // namespace qx::fh::indexed
