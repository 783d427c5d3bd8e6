// Opening the file of a built-in record-sequential or relative handler:
// the name taken from the FCD and mapped, the bracketed suffix, the lock
// flags, the sharing rules and the OS open.
#pragma once

#include <cstdint>
#include <string>

#include "filehandler/fcd.h"
#include "filehandler/frontend/builtin_files/builtin_fcd.h"
#include "filehandler/frontend/builtin_files/record_locking.h"
#include "platform/command_pipe.h"
#include "platform/handle.h"

namespace qx::fh::builtin {

enum class Suffix { kNone, kPrinter, kMultiUnit };

// Cuts a word in square brackets or parentheses from the end of `name`.
// Record-sequential files accept leading parts of "PRINTER" (an empty word
// too) and of "MULTI-REEL" (at most 12 characters of the word count); any
// other word, and every word on other files, is illegal: false.
bool take_suffix(std::string* name, bool record_sequential, Suffix* suffix);

// The lock flags (byte 15) for an open in `mode`: the program's lock bits
// (byte 24) with retry as bit 5, 1 for output and extend, and for I-O when
// the program asked for nothing.
uint8_t open_lock_flags(const Fcd& fcd, uint8_t mode);

// Whether a record lock conflict is retried (byte 24 bit 3, unless
// noretry_on_decl is on, byte 89 bit 0 is set and a status item exists).
bool retry_applies(const Fcd& fcd);

// Runs `read` until it ends otherwise than on a record lock that the file's
// settings retry, pausing between tries.
template <typename Read>
Outcome read_retrying_locks(const Fcd& fcd, Read read) {
  for (;;) {
    Outcome o = read();
    if (o.state != kStateRecordLocked || !retry_applies(fcd)) return o;
    retry_pause();
  }
}

struct OpenedFile {
  platform::Handle handle = platform::kNoHandle;
  int32_t slot = -1;          // OsHandleTable slot
  bool owns_handle = false;   // false for the standard streams
  bool disk = false;          // positioning, sizes and locks work
  bool standard_stream = false;
  bool piped = false;         // a pipe to or from a started command
  platform::CommandPipe pipe;
  bool created = false;       // I-O or extend created the file
  bool not_present = false;   // an optional input file that does not exist
};

struct OpenRequest {
  uint8_t mode = kOpenInput;
  bool exclusive = false;
  bool read_write_output = false;  // output opened for reading too
  bool streams_and_commands = false;  // record-sequential: mapper kinds 2, 5-7
};

// Maps `name` (already cut of its suffix) and opens it. On success the
// file has an OsHandleTable slot; on failure nothing is left open. A
// missing optional input file succeeds with `not_present` and no handle.
Outcome open_named(const Fcd& fcd, const std::string& name, const OpenRequest& request,
                   OpenedFile* file);

// Opens the disk file `path` as open_named does, without mapping it.
Outcome open_path(const Fcd& fcd, const std::string& path, const OpenRequest& request,
                  OpenedFile* file);

// `name` as the file-name mapper gives it for a disk file (unchanged for
// the other kinds), without a leading "$" or "-".
std::string mapped_name(const Fcd& fcd, const std::string& name, uint8_t mode);

// Closes what open_named opened: record locks of the slot, the slot, the
// handle (standard streams stay open), a started command.
Outcome close_opened(OpenedFile* file);

}  // namespace qx::fh::builtin
