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
#include "platform/handle.h"

namespace qx::fh::ls {

// Handler flags, also kept in the FCD's handler flag byte.
constexpr uint8_t kFlagPipe = kHandlerPipe;
constexpr uint8_t kFlagConsole = kHandlerConsole;
constexpr uint8_t kFlagCharacterDevice = kHandlerCharacterDevice;
constexpr uint8_t kFlagMember = kHandlerMember;

constexpr size_t kBufferSize = 4096;

struct LsFile {
  int32_t slot = -1;  // OsHandleTable slot
  platform::Handle handle = platform::kNoHandle;
  bool owns_handle = false;  // false for the standard streams
  uint8_t flags = 0;
  uint8_t mode = kClosed;
  bool not_present = false;  // an optional input file that does not exist
  bool positioned = false;   // a disk file: reads and writes go to offsets
  bool standard_output_display = false;  // lines go to the console display
  bool piped = false;
  platform::CommandPipe pipe;

  // Output: bytes waiting for the file, which belong at write_offset.
  std::vector<uint8_t> pending;
  uint64_t write_offset = 0;
  bool extend_checked = false;

  // Input: the read-ahead buffer holds the bytes from buffer_offset on.
  std::vector<uint8_t> ahead;
  uint64_t buffer_offset = 0;
  uint64_t read_offset = 0;  // next byte a sequential read takes
  bool end_marker = false;   // a 0x1A ended the data

  // The last line read, for REWRITE.
  bool have_last = false;
  uint64_t last_offset = 0;
  uint32_t last_text = 0;  // bytes of the line before its end
};

// The state of an open FCD, or null.
LsFile* find_file(const Fcd* fcd);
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

uint32_t record_capacity(const Fcd* fcd);  // the maximum record length
uint32_t line_number(const Fcd* fcd);
void set_line_number(Fcd* fcd, uint32_t n);

Outcome ls_open(uint8_t mode, Fcd* fcd);
Outcome ls_close(uint8_t second, Fcd* fcd);
Outcome ls_write(uint8_t second, Fcd* fcd);
Outcome ls_read(uint8_t second, Fcd* fcd);
Outcome ls_rewrite(Fcd* fcd);
Outcome ls_delete_file(Fcd* fcd);

// Writes the pending output of `file`; false (with `*err`) on a failure.
bool flush_pending(LsFile& file, uint32_t* err);

}  // namespace qx::fh::ls
