// The per-file state of the built-in record-sequential handler.
//
// Record n (from 1) occupies bytes (n - 1) x L to n x L - 1 of the file,
// L being the record length; there is no header and no separator. Printer
// files are text; multiple-unit files are series of volumes, each with a
// 256-byte header. What the program sees (current record number, record
// address, lock flags, line number) lives in the FCD; the rest is here,
// one record per open FCD.
#pragma once

#include <cstdint>
#include <string>

#include "filehandler/fcd.h"
#include "filehandler/frontend/builtin_files/builtin_fcd.h"
#include "filehandler/frontend/builtin_files/open_file.h"
#include "filehandler/frontend/record_sequential/rs_buffer.h"

namespace qx::fh::rs {

using builtin::Outcome;

constexpr uint8_t kModeReversed = 8;  // input reversed

// The volumes of a multiple-unit file.
struct Volumes {
  std::string base_name;    // the name cut before its suffix, as resolved
  std::string shown_name;   // the name in the headers
  uint32_t number = 0;      // the volume open now (from 1)
  uint64_t capacity = 0;    // bytes the volume may still take (output)
  uint64_t data_limit = 0;  // where the volume's data end (input)
  uint64_t position = 0;    // the next byte of the volume
  char flag = 'N';          // the continuation flag of the volume read
};

struct RsFile {
  builtin::OpenedFile os;
  builtin::OpenState st;
  RecordIo io;
  uint8_t mode = kClosed;  // 0-3, or kModeReversed
  uint32_t length = 0;     // L
  bool printer = false;
  bool multi_unit = false;
  Volumes volumes;
  uint64_t write_position = 0;  // where the next write goes
  bool after_read = false;      // REWRITE needs the record just read

  bool reads() const { return mode == kOpenInput || mode == kOpenIo || mode == kModeReversed; }
};

RsFile* find_file(const Fcd* fcd);
RsFile& new_file(const Fcd* fcd);
void forget_file(const Fcd* fcd);
// COMMIT and ROLLBACK: every file open I-O gives up its record locks.
void release_io_locks();

// The buffer a file gets at OPEN: COBEXTFHBUF, else 4096 bytes for records
// up to 4096 and four times the record length for longer ones.
size_t buffer_size_for(uint32_t record_length);

Outcome rs_open(uint8_t second, Fcd* fcd);
Outcome rs_close(uint8_t second, Fcd* fcd);
Outcome rs_read(uint8_t second, Fcd* fcd);
Outcome rs_get_position(Fcd* fcd);
Outcome rs_write(uint8_t second, Fcd* fcd);
Outcome rs_rewrite(Fcd* fcd);
Outcome rs_unlock(uint8_t second, Fcd* fcd);

// Multiple-unit files (rs_volumes.cc).
Outcome open_first_volume(RsFile& file, Fcd* fcd, const std::string& name);
// Makes room for a record of n bytes (a new volume when this one is full).
Outcome volume_room(RsFile& file, Fcd* fcd, uint32_t n);
// Moves to the next volume when the data of this one are all read; at end
// of file `*at_end` is set.
Outcome volume_data(RsFile& file, Fcd* fcd, bool* at_end);
// Finishes the volume with `flag` ('A', 'Y' or 'N'); 'A' and 'Y' open the next.
Outcome finish_volume(RsFile& file, Fcd* fcd, char flag);

// Where the volume prompt takes its answers: a line (without its end), or
// false when none can be read. Tests install their own.
using VolumeAnswer = bool (*)(std::string* line);
void set_volume_answer_source(VolumeAnswer source);

}  // namespace qx::fh::rs
