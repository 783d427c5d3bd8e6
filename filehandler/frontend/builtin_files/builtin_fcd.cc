#include "filehandler/frontend/builtin_files/builtin_fcd.h"

#include "library/os_error_map.h"
#include "runtime/big_endian.h"
#include "runtime/rt_error.h"

namespace qx::fh::builtin {

namespace {

constexpr int kLockFlagsByte = 15;
constexpr int kCurrentRecordByte = 20;
constexpr int kKnownSlotsByte = 27;
constexpr int kLineNumberByte = 31;
constexpr int kLastActionByte = 35;
constexpr int kOsSlotByte = 42;

uint8_t* bytes(Fcd& fcd) { return reinterpret_cast<uint8_t*>(&fcd); }
const uint8_t* bytes(const Fcd& fcd) { return reinterpret_cast<const uint8_t*>(&fcd); }

}  // namespace

uint8_t& lock_flags(Fcd& fcd) { return bytes(fcd)[kLockFlagsByte]; }
uint32_t current_record(const Fcd& fcd) { return load_be32(bytes(fcd) + kCurrentRecordByte); }
void set_current_record(Fcd& fcd, uint32_t n) { store_be32(bytes(fcd) + kCurrentRecordByte, n); }
uint32_t known_slots(const Fcd& fcd) { return load_be32(bytes(fcd) + kKnownSlotsByte); }
void set_known_slots(Fcd& fcd, uint32_t n) { store_be32(bytes(fcd) + kKnownSlotsByte, n); }
uint16_t line_number(const Fcd& fcd) { return load_be16(bytes(fcd) + kLineNumberByte); }
void set_line_number(Fcd& fcd, uint16_t n) { store_be16(bytes(fcd) + kLineNumberByte, n); }
uint8_t& last_action(Fcd& fcd) { return bytes(fcd)[kLastActionByte]; }
uint8_t& os_slot_byte(Fcd& fcd) { return bytes(fcd)[kOsSlotByte]; }

void set_record_address(Fcd& fcd, uint64_t position) {
  store_be32(fcd.record_address, position >= kAllBits ? kAllBits : static_cast<uint32_t>(position));
}
uint32_t record_address(const Fcd& fcd) { return load_be32(fcd.record_address); }

Outcome os_failure(uint32_t os_error) { return error(lib::os_error_number(os_error)); }

void report(Fcd* fcd, Outcome o) {
  bool ansi85 = (fcd->status_type & kStatusAnsi85) != 0;
  FileStatus previous = get_status(*fcd);
  set_status(*fcd, status_for_state(o.state, ansi85, o.error, previous));
  FileStatus as74 = status_for_state(o.state, false, o.error, previous);
  rt::set_file_error_status(as74 == kStatusOk ? 0 : as74.key2);
}

}  // namespace qx::fh::builtin
