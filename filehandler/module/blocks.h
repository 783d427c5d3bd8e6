// The module's per-file state: one open-file block per successful OPEN and
// one shared file block per physical file (shared by several opens of the
// same resolved name only when RUNITLOCKDETECT is OFF or the process-local
// lock scheme is on).
//
// An organisation keeps what it needs in an OrganisationState of its own,
// hung on the shared block (state of the physical file: buffers, end of
// file) and on the open-file block (state of one open: an indexed engine's
// open file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "filehandler/fcd.h"
#include "filehandler/module/byte_file.h"
#include "filehandler/module/operations.h"
#include "filehandler/module/status.h"

namespace qx::fh::module {

struct OrganisationState {
  virtual ~OrganisationState() = default;
};

struct SharedFile {
  std::string name;        // the resolved (data) name
  std::string index_name;  // indexed files: the resolved index name
  uint8_t organisation = 0;
  uint8_t device = lib_device_disk();  // the device code of the name
  bool null_device = false;
  bool temporary = false;  // file format 14: kept in a virtual file
  bool exclusive = false;     // its first opener opened it exclusively
  bool record_locking = false;  // opened without deny modes, using record locks
  bool lock_table_scheme = false;
  int openers = 0;
  ByteFile data;
  std::unique_ptr<OrganisationState> state;

  static constexpr uint8_t lib_device_disk() { return 10; }
  bool is_device() const { return device != 0 && device != 10; }
};

struct OpenFile {
  uint16_t slot = 0;
  uint8_t open_mode = kClosed;
  uint8_t access_mode = 0;  // offset 6 without bit 7
  bool status_item = false;
  bool ansi85 = false;
  // The lock settings unpacked at OPEN.
  uint8_t lock_mode = 0;
  bool multiple_locks = false;
  bool exclusive = false;
  uint32_t lock_owner = 0;
  uint8_t open_code = 0;  // the second byte of the OPEN
  // The current record.
  bool has_current = false;
  bool at_end = false;
  uint64_t current_address = 0;
  uint64_t next_position = 0;  // where the next sequential read starts
  uint32_t current_length = 0;
  Operation last = Operation::kInvalid;
  bool last_succeeded = false;
  uint16_t key_of_reference = 0;
  Status last_status = kOk;
  SharedFile* shared = nullptr;
  std::unique_ptr<OrganisationState> state;
};

}  // namespace qx::fh::module
