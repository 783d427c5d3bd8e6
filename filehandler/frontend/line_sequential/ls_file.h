// The per-file state of the built-in line-sequential handler.
//
// What a program can see lives in its FCD (open mode, line number, read
// position, record address, bytes of the last line); the handler keeps the
// rest here, one record per open FCD.
#pragma once

#include <cstdint>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/frontend/handler_states.h"
#include "platform/command_pipe.h"
#include "platform/file.h"
#include "platform/handle.h"
#include "runtime/big_endian.h"

namespace qx::fh::ls {

// Handler flags. Others ask is_library_member() rather than the FCD's
// handler flag byte, which the program may change.
constexpr uint8_t kFlagPipe = kHandlerPipe;
constexpr uint8_t kFlagConsole = kHandlerConsole;
constexpr uint8_t kFlagCharacterDevice = kHandlerCharacterDevice;
constexpr uint8_t kFlagMember = kHandlerMember;

constexpr size_t kBufferSize = 4096;

struct LsFile {
  int32_t slot = -1;  // OsHandleTable slot
  platform::Handle handle = platform::kNoHandle;       // written, and read unless read_handle
  platform::Handle read_handle = platform::kNoHandle;  // a command's output when I-O
  bool owns_handle = false;  // false for the standard streams and pipes
  int standard = -1;         // 0, 1 or 2 for a standard stream
  uint8_t flags = 0;
  uint8_t mode = kClosed;
  bool not_present = false;  // an optional input file that does not exist
  bool positioned = false;   // a disk file: reads and writes go to offsets
  bool display_lines = false;  // lines go out at once; plain ones as the console shows them
  bool piped = false;
  platform::CommandPipe pipe;
  int32_t read_slot = -1;  // the slot of read_handle
  bool has_identity = false;  // a disk file whose identity tells its other handles
  platform::FileIdentity identity;
  // Where the handle's own position is, when known (-1 when not): a
  // transfer there needs no positioning.
  int64_t handle_position = -1;

  // Output: `out_fill` bytes waiting for the file, which belong at
  // write_offset.
  uint8_t out[kBufferSize];
  size_t out_fill = 0;
  uint64_t write_offset = 0;
  bool extend_checked = false;

  // Input: the read-ahead buffer holds `in_size` bytes from buffer_offset on.
  uint8_t in[kBufferSize];
  size_t in_size = 0;
  uint64_t buffer_offset = 0;
  uint64_t read_offset = 0;  // next byte a sequential read takes
  bool end_marker = false;   // a 0x1A ended the data

  // The last line read, for REWRITE.
  bool have_last = false;
  uint64_t last_offset = 0;
  uint32_t last_text = 0;  // bytes of the line before its end
};

// Whether the FCD's file is open as a member of a run-time library.
bool is_library_member(const Fcd* fcd);

// The state of an open FCD, or null. The last answer is kept: a program
// mostly works on one file at a time.
struct LastLookup {
  const Fcd* fcd = nullptr;
  LsFile* file = nullptr;
};
extern LastLookup g_last_lookup;
LsFile* look_up_file(const Fcd* fcd);
inline LsFile* find_file(const Fcd* fcd) {
  return fcd == g_last_lookup.fcd ? g_last_lookup.file : look_up_file(fcd);
}
LsFile& new_file(const Fcd* fcd);
void forget_file(const Fcd* fcd);

// The outcome of an operation: a handler state, and for kStateError the
// number that becomes key 2.
struct Outcome {
  uint8_t state = kStateOk;
  uint8_t error = 0;
};

inline Outcome ok() { return {}; }
inline Outcome state(uint8_t s) { return {s, 0}; }
inline Outcome error(uint8_t number) { return {kStateError, number}; }
Outcome os_failure(uint32_t os_error);

// The maximum record length.
inline uint32_t record_capacity(const Fcd* fcd) { return load_be16(fcd->max_record_length); }
uint32_t line_number(const Fcd* fcd);
void set_line_number(Fcd* fcd, uint32_t n);

// For a pipe to or from a command: the slot of the pipe end read, in the
// last byte of the read position (a stream has no position to show).
inline uint8_t& pipe_read_slot(Fcd* fcd) { return fcd->ls_read_position[3]; }
inline void show_read_position(const LsFile& file, Fcd* fcd, uint64_t position) {
  if (!file.piped) store_be32(fcd->ls_read_position, static_cast<uint32_t>(position));
}

Outcome ls_open(uint8_t mode, Fcd* fcd);
Outcome ls_close(uint8_t second, Fcd* fcd);
Outcome ls_write(uint8_t second, Fcd* fcd);
Outcome ls_read(uint8_t second, Fcd* fcd);
Outcome ls_rewrite(Fcd* fcd);
Outcome ls_delete_file(Fcd* fcd);

// Writes the pending output of `file`. On a failure the bytes not written
// stay pending.
platform::OsError flush_pending(LsFile& file);

// Positioned transfers on a disk file, with no positioning call when the
// handle is already there.
platform::OsError read_at(LsFile& file, uint64_t offset, uint8_t* data, size_t size, size_t* got);
platform::OsError write_at(LsFile& file, uint64_t offset, const uint8_t* data, size_t size,
                           size_t* written);

// The bytes from `offset` on changed through `writer`: other handles of the
// same file drop what they had read ahead.
void drop_other_read_ahead(const LsFile& writer);


}  // namespace qx::fh::ls
