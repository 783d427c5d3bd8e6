/*
 * Opens, reads, writes, flushes and closes files through handles that are the addresses of records
 * on one global list. An open settles the device and name, gets an OS handle or a library member,
 * links a record with its slot, and stores the handle last. Later calls look the handle up by
 * walking the list, so an unknown value is only compared and not dereferenced. Every close goes
 * through close_record, whether the program asks for it, the run ends or the owner list frees the
 * block.
 */
#include "library/byte_stream.h"

#include <cstring>
#include <new>
#include <string>

#include "library/file_name_check.h"
#include "library/library_member.h"
#include "library/memory_routines.h"
#include "library/name_resolution.h"
#include "library/os_handle_table.h"
#include "library/record_lock_hook.h"
#include "library/tracked_memory.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"
#include "runtime/registration.h"
#include "runtime/rt_error.h"

// Handles travel in 4-byte fields. With wider pointers handle_of would cut the address, and two
// records could share one handle.
static_assert(sizeof(void*) == 4, "a byte-stream handle is the record's 4-byte address");

namespace qx::lib {

namespace {

using platform::OsError;


// The record behind a byte-stream handle, linked on the open-file list.
// It is a tracked block of the run unit's owner list whose cleanup action
// closes the file, so that the end of the run unit closes what is left.
struct ByteStreamFile {
  ByteStreamFile* next = nullptr;
  int32_t slot = kNoSlot;
  bool no_seek = false;
  bool standard = false;  // a standard stream's handle: never closed here
  LibraryMember* member = nullptr;
  OwnerList* owner = nullptr;
};

// New records go in at the head, so close_all_byte_streams closes the newest first.
ByteStreamFile* g_open_files = nullptr;

OsError close_record(ByteStreamFile* f, bool free_block);

// Passes false because the owner list is already freeing this block; freeing it here as well would
// release it twice.
void close_on_release(void* data) { close_record(static_cast<ByteStreamFile*>(data), false); }

uint32_t handle_of(const ByteStreamFile* f) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f));
}

// Handles are kept in native byte order, unlike the big-endian offsets and counts. The memcpy also
// allows a field that is not aligned.
void store_handle(uint8_t* field, uint32_t value) { std::memcpy(field, &value, sizeof value); }

uint32_t load_handle(const uint8_t* field) {
  uint32_t value;
  std::memcpy(&value, field, sizeof value);
  return value;
}

// A record whose slot is still kNoSlot counts as not open, so a half-built one is not handed out.
ByteStreamFile* find(uint32_t handle) {
  for (ByteStreamFile* f = g_open_files; f; f = f->next)
    if (handle_of(f) == handle) return f->slot == kNoSlot ? nullptr : f;
  return nullptr;
}

ByteStreamFile* find(const uint8_t* field) { return field ? find(load_handle(field)) : nullptr; }

// p points at the link leading to the record, so the head and the inner records are removed the
// same way. A record that is not on the list changes nothing.
void unlink(ByteStreamFile* f) {
  for (ByteStreamFile** p = &g_open_files; *p; p = &(*p)->next) {
    if (*p == f) {
      *p = f->next;
      return;
    }
  }
}

// The record starts with slot kNoSlot and is linked at once; the caller must set the slot before
// its handle can be found. Returns null when there is no memory, and each caller turns that into a
// run-time error.
ByteStreamFile* new_record() {
  OwnerList* owner = owner_list_for(kAllocRunUnit);
  void* block = allocate_tracked(owner, sizeof(ByteStreamFile), close_on_release);
  if (!block) return nullptr;
  ByteStreamFile* f = new (block) ByteStreamFile;
  f->owner = owner;
  f->next = g_open_files;
  g_open_files = f;
  return f;
}

// Unlinks the record and, unless its owner list is freeing it, frees it
// without running its cleanup action.
void drop_record(ByteStreamFile* f, bool free_block) {
  unlink(f);
  // Saved first, because the destructor ends the record's life and free_tracked still needs the
  // list.
  OwnerList* owner = f->owner;
  f->~ByteStreamFile();
  // Running the cleanup action here would enter close_record again for a record that is already
  // closed.
  if (free_block) free_tracked(owner, f, false);
}

int32_t open_member(const std::string& name, uint8_t access, uint8_t* handle) {
  // Members can only be read, so any other access is refused before the name is looked up.
  if (access != kByteStreamRead) return os_error_status(platform::kErrorAccessDenied);
  if (!is_library_member(name)) return os_error_status(platform::kErrorFileNotFound);
  ByteStreamFile* f = new_record();
  if (!f) rt::raise_error(rt::kErrorNoMemory);
  f->member = open_library_member(name);
  if (!f->member) {
    drop_record(f, true);
    return os_error_status(platform::kErrorFileNotFound);
  }
  // This is the library file's slot, not one acquired here, so close_record does not release it
  // itself for a member.
  f->slot = library_member_slot(f->member);
  store_handle(handle, handle_of(f));
  return 0;
}

// Step 5 of an open: the slot and the record for an open OS handle.
int32_t register_handle(platform::Handle h, bool standard, uint8_t* handle) {
  // From here on this function owns the OS handle: each failure closes it, unless it is a standard
  // stream, which belongs to the process.
  int32_t slot = acquire_slot(h);
  if (slot == kNoSlot) {
    if (!standard) platform::close_file(h);
    return os_error_status(platform::kErrorTooManyOpenFiles);
  }
  ByteStreamFile* f = new_record();
  if (!f) {
    // Undone before the error is raised, so that neither the slot nor the OS handle is left
    // behind.
    release_slot(slot);
    if (!standard) platform::close_file(h);
    rt::raise_error(rt::kErrorNoMemory);
  }
  f->slot = slot;
  f->standard = standard;
  // Pipes and consoles have no position, so reads and writes on anything but a disk file ignore
  // the caller's offset.
  f->no_seek = platform::file_type(h) != platform::FileType::kDisk;
  slot_lock_count(slot) = 0;
  store_handle(handle, handle_of(f));
  return 0;
}

OsError open_os_file(const std::string& name, uint8_t access, bool write_through, uint8_t deny,
                     platform::Disposition disposition, platform::Handle* h) {
  platform::OpenOptions options;
  options.access = (access & kByteStreamRead ? platform::kAccessRead : 0) |
                   (access & kByteStreamWrite ? platform::kAccessWrite : 0);
  // The bits of deny grant sharing: a set bit lets other openers do the thing, a clear one keeps
  // them from it.
  options.share = (deny & 1 ? platform::kShareRead : 0) | (deny & 2 ? platform::kShareWrite : 0);
  options.disposition = disposition;
  options.write_through = write_through;
  OsError err = platform::open_file(name, options, h);
  // The OS also reports access denied when the name is a directory, so the attributes are read to
  // tell that case from a real refusal.
  if (err == platform::kErrorAccessDenied) {
    platform::FileDetails d;
    if (platform::file_details(name, &d) == platform::kOk &&
        (d.attributes & platform::kAttributeDirectory) != 0)
      err = platform::kErrorDirectory;
  }
  return err;
}

int32_t open_stream(const char* name_text, const uint8_t* access_field, const uint8_t* deny_field,
                    uint8_t* device, uint8_t* handle, platform::Disposition disposition) {
  // Stored before anything can fail, so every early return leaves the field marked as no stream;
  // only a successful open overwrites it.
  store_handle(handle, kNoByteStream);
  uint8_t access = *access_field;
  bool write_through = (access & kByteStreamWriteThrough) != 0;
  // The flag is taken off so that access can be compared exactly: 129 becomes 1 and can still open
  // a member.
  access = static_cast<uint8_t>(access & ~kByteStreamWriteThrough);
  std::string name = name_field(name_text);

  switch (*device) {
    case kDeviceDisk:
    case kDeviceDiskFile: {
      // A member is opened only for plain read access. With any other access the open goes on to
      // the disk under the resolved name.
      ResolvedName r = resolve_name(name);
      if (r.member && access == kByteStreamRead) return open_member(r.name, access, handle);
      name = r.name;
      break;
    }
    case kDeviceCharacter:
      *device = kDeviceStdin;
      break;
    case kDeviceStdin:
    case kDeviceStdout:
    case kDeviceStderr: {
      // Codes 2, 3 and 4 become streams 0, 1 and 2. This must be worked out before the next line
      // overwrites the field.
      auto which = static_cast<platform::StdStream>(*device - kDeviceStdin);
      *device = kDeviceStdin;
      platform::Handle h = platform::std_handle(which);
      if (h == platform::kNoHandle) return os_error_status(platform::kErrorInvalidHandle);
      return register_handle(h, true, handle);
    }
    case kDeviceMember:
      return open_member(name, access, handle);
    default:
      return status9(199);
  }

  // Checked after resolution, so it is the final name that must be legal. Members and standard
  // streams have already returned.
  if (!is_legal_file_name(name)) return status9(4);
  platform::Handle h = platform::kNoHandle;
  OsError err = open_os_file(name, access, write_through, *deny_field, disposition, &h);
  if (err != platform::kOk) return os_error_status(err);
  return register_handle(h, false, handle);
}

OsError close_record(ByteStreamFile* f, bool free_block) {
  OsError err = platform::kOk;
  if (f->member) {
    close_library_member(f->member);
  } else {
    // The locks go first, while the file is still open, and release_slot comes last because
    // slot_handle needs the slot to find the OS handle.
    release_slot_locks(f->slot);
    slot_lock_count(f->slot) = -1;
    if (!f->standard) err = platform::close_file(slot_handle(f->slot));
    release_slot(f->slot);
  }
  drop_record(f, free_block);
  return err;
}

void close_all_at_end() { close_all_byte_streams(); }

}  // namespace

int32_t byte_stream_slot(uint32_t handle) {
  ByteStreamFile* f = find(handle);
  return f ? f->slot : kNoSlot;
}

// Each pass unlinks the head, so the loop takes the new head instead of following the link of a
// freed record. Close errors are dropped.
void close_all_byte_streams() {
  while (g_open_files) close_record(g_open_files, true);
}

int open_byte_stream_count() {
  int n = 0;
  for (ByteStreamFile* f = g_open_files; f; f = f->next) ++n;
  return n;
}

// The run unit's owner list closes what is left when the memory goes
// (terminator 5); this catches a record whose block outlived its list.
QX_TERMINATOR(close_all_at_end, 3);

}  // namespace qx::lib

using namespace qx::lib;

extern "C" int32_t CBL_OPEN_FILE(const char* name, const uint8_t* access, const uint8_t* deny,
                                 uint8_t* device, uint8_t* handle) {
  return open_stream(name, access, deny, device, handle, platform::Disposition::kOpenExisting);
}

extern "C" int32_t CBL_CREATE_FILE(const char* name, const uint8_t* access, const uint8_t* deny,
                                   uint8_t* device, uint8_t* handle) {
  return open_stream(name, access, deny, device, handle, platform::Disposition::kCreateAlways);
}

extern "C" int32_t CBL_READ_FILE(const uint8_t* handle, uint8_t* offset, const uint8_t* count,
                                 const uint8_t* flags, void* buffer) {
  ByteStreamFile* f = find(handle);
  if (!f) return status9(2);
  if (*flags == kReadFileSize) {
    uint64_t size = 0;
    if (f->member) {
      size = library_member_size(f->member);
    } else if (OsError err = platform::file_size(slot_handle(f->slot), &size)) {
      return os_error_status(err);
    }
    // The offset field is overwritten only on success; a failed size query leaves it as it was.
    qx::store_be64(offset, size);
    return 0;
  }
  uint64_t at = qx::load_be64(offset);
  size_t wanted = qx::load_be32(count);
  size_t got = 0;
  OsError err;
  if (f->member)
    err = read_library_member(f->member, at, buffer, wanted, &got);
  else if (f->no_seek)
    err = platform::read_file(slot_handle(f->slot), buffer, wanted, &got);
  else
    err = platform::read_file_at(slot_handle(f->slot), at, buffer, wanted, &got);
  if (err != platform::kOk) return os_error_status(err);
  // A count of 0 is a success, not the end of the file. With 40 bytes left, asking for 100 gives
  // 9/018 with the 40 in the buffer; asking again behind them gives "10".
  if (wanted != 0 && got == 0) return kStatusEndOfFile;
  if (got < wanted) return status9(18);
  return 0;
}

extern "C" int32_t CBL_WRITE_FILE(const uint8_t* handle, const uint8_t* offset,
                                  const uint8_t* count, const uint8_t*, const void* buffer) {
  ByteStreamFile* f = find(handle);
  if (!f) return status9(2);
  if (f->member) return os_error_status(kOsErrorInvalidAccess);
  platform::Handle h = slot_handle(f->slot);
  uint64_t at = qx::load_be64(offset);
  size_t size = qx::load_be32(count);
  if (size == 0) return os_error_status(platform::set_end_of_file(h, at));
  // The OS may take fewer bytes than asked for; the rest is written after
  // them, so that success always means every byte reached the file.
  const uint8_t* data = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    size_t written = 0;
    // The offset moves with the data: if 600 of 1000 bytes at offset 500 are taken, the next pass
    // writes 400 at 1100.
    OsError err = f->no_seek
                      ? platform::write_file(h, data + done, size - done, &written)
                      : platform::write_file_at(h, at + done, data + done, size - done, &written);
    if (err != platform::kOk) return os_error_status(err);
    // Without this, a write that reports success but takes nothing would repeat for ever.
    if (written == 0) return status9(7);
    done += written;
  }
  return 0;
}

extern "C" int32_t CBL_FLUSH_FILE(const uint8_t* handle) {
  ByteStreamFile* f = find(handle);
  if (!f) return status9(2);
  if (f->member) return os_error_status(kOsErrorInvalidAccess);
  return os_error_status(platform::flush_file(slot_handle(f->slot)));
}

extern "C" int32_t CBL_CLOSE_FILE(const uint8_t* handle) {
  ByteStreamFile* f = find(handle);
  if (!f) return status9(2);
  // Unlinking the record is what ends the handle; the caller's field keeps its old value.
  return os_error_status(close_record(f, true));
}
