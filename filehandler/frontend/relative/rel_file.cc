/*
 * Finds the state of each open relative file and does its slot I/O. Byte access goes through
 * read_bytes, write_bytes and size_of, which choose between the cache and the file handle, so the
 * slot functions need not know which is in use. Those functions share file.slot as their buffer: a
 * read fills it, deliver() copies the record out of it, and a write overwrites it. Slot numbers
 * start at 1, and callers must not pass 0 to a function that computes an offset.
 */
#include "filehandler/frontend/relative/rel_file.h"

#include <cstring>

#include "filehandler/frontend/builtin_files/file_table.h"
#include "platform/file.h"

namespace qx::fh::rel {

namespace {

builtin::FileTable<RelFile>& files() {
  static builtin::FileTable<RelFile> table;
  return table;
}

}  // namespace

RelFile* find_file(const Fcd* fcd) { return files().find(fcd); }

RelFile& new_file(const Fcd* fcd) { return files().create(fcd); }

void forget_file(const Fcd* fcd) { files().forget(fcd); }

void release_io_locks() { files().release_io_locks(); }

platform::OsError read_bytes(RelFile& file, uint64_t offset, void* data, size_t n, size_t* got) {
  if (file.cache) return file.cache->read(offset, static_cast<uint8_t*>(data), n, got);
  return platform::pread_file(file.os.handle, offset, data, n, got);
}

platform::OsError write_bytes(RelFile& file, uint64_t offset, const void* data, size_t n,
                              size_t* written) {
  if (!file.cache) return platform::pwrite_file(file.os.handle, offset, data, n, written);
  *written = 0;
  platform::OsError e = file.cache->write(offset, static_cast<const uint8_t*>(data), n);
  // With the cache the count is all or nothing: a failure reports 0 even if earlier blocks already
  // took their part.
  if (e == platform::kOk) *written = n;
  return e;
}

platform::OsError size_of(RelFile& file, uint64_t* size) {
  if (!file.cache) return platform::file_size(file.os.handle, size);
  *size = file.cache->size();
  return platform::kOk;
}

SlotRead read_slot_at(RelFile& file, uint64_t offset, Outcome* failure) {
  size_t got = 0;
  platform::OsError e = read_bytes(file, offset, file.slot.data(), file.slot.size(), &got);
  if (e != platform::kOk) {
    *failure = builtin::os_failure(e);
    return SlotRead::kError;
  }
  if (got == 0) return SlotRead::kEnd;
  // Tested before present(), since after a short read the last byte of the buffer is still left
  // from earlier use.
  if (got < file.slot.size()) return SlotRead::kPartial;
  return file.present() ? SlotRead::kPresent : SlotRead::kEmpty;
}

SlotRead read_slot(RelFile& file, uint32_t k, Outcome* failure) {
  return read_slot_at(file, file.offset_of(k), failure);
}

uint32_t refresh_slot_count(RelFile& file) {
  // A fresh file keeps the count in known_slots; its size is not consulted.
  if (file.fresh) return file.st.known_slots;
  uint64_t size = 0;
  if (size_of(file, &size) != platform::kOk) size = 0;
  // A trailing piece of a slot is not counted: 250 bytes in slots of 82 make 3 slots.
  uint64_t count = size / file.slot_size;
  uint32_t n = count > kLargestKey ? kLargestKey : static_cast<uint32_t>(count);
  file.st.known_slots = n;
  return n;
}

SlotStatus slot_status(RelFile& file, uint32_t k, Outcome* failure) {
  // The size is asked for only when k lies past the known count, so most checks cost no size
  // query.
  if (k > file.st.known_slots && k > refresh_slot_count(file))
    return SlotStatus::kBeyondEnd;
  if (file.fresh)
    return k < file.written.size() && file.written[k] ? SlotStatus::kPresent : SlotStatus::kEmpty;
  // Only the marker decides; its last byte is the slot's last byte.
  uint8_t last = 0;
  size_t got = 0;
  // With slots of 80 + 2 bytes, the byte for slot 3 is at 164 + 81 = 245.
  platform::OsError e = read_bytes(file, file.offset_of(k) + file.slot_size - 1, &last, 1, &got);
  if (e != platform::kOk) {
    *failure = builtin::os_failure(e);
    return SlotStatus::kError;
  }
  if (got == 0) return SlotStatus::kBeyondEnd;
  return last != 0 ? SlotStatus::kPresent : SlotStatus::kEmpty;
}

// Without a record area the record is written as spaces. The slot writers update neither
// known_slots nor the written map; that is left to the caller.
Outcome write_record_slot(RelFile& file, const Fcd* fcd, uint64_t offset) {
  uint8_t* s = file.slot.data();
  if (fcd->record_area)
    std::memcpy(s, fcd->record_area, file.record_length);
  else
    std::memset(s, ' ', file.record_length);
  if (file.marker_length == 2) s[file.record_length] = 0x0D;
  // With a one-byte marker this is the byte right after the record. Being nonzero, it is what
  // makes the slot count as present.
  s[file.slot.size() - 1] = 0x0A;
  size_t written = 0;
  platform::OsError e = write_bytes(file, offset, s, file.slot.size(), &written);
  // A short write without an error is reported as a full disk.
  if (e == platform::kOk && written != file.slot.size()) e = platform::kErrorDiskFull;
  return e == platform::kOk ? builtin::ok() : builtin::os_failure(e);
}

Outcome write_empty_slot(RelFile& file, uint64_t offset) {
  std::memset(file.slot.data(), 0, file.slot.size());
  size_t written = 0;
  platform::OsError e = write_bytes(file, offset, file.slot.data(), file.slot.size(), &written);
  if (e == platform::kOk && written != file.slot.size()) e = platform::kErrorDiskFull;
  return e == platform::kOk ? builtin::ok() : builtin::os_failure(e);
}

void deliver(const RelFile& file, Fcd* fcd) {
  // Must follow a read that filled file.slot, before anything else reuses the buffer.
  if (fcd->record_area) std::memcpy(fcd->record_area, file.slot.data(), file.record_length);
}

}  // namespace qx::fh::rel
