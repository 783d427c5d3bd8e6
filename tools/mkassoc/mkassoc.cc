/*
 * Runs the whole job in one pass: take the two directories, compose and check the file name,
 * remove an existing file, then open, write the lines and close. The working storage is one static
 * block, which lets the cancel entry reach the same file control block as the main program.
 * Operations during the run go through file_operation, so a failing status stops the sequence
 * there.
 */
#include "tools/mkassoc/mkassoc.h"

#include <cstring>
#include <string>

#include "filehandler/fcd.h"
#include "filehandler/file_error.h"
#include "filehandler/frontend/extfh.h"
#include "library/file_details.h"
#include "platform/handle.h"
#include "runtime/big_endian.h"
#include "runtime/command_line.h"
#include "runtime/rt_error.h"
#include "runtime/run_unit.h"
#include "tools/mkassoc/association_table.h"

namespace qx::assoc {

namespace {

struct Program {
  uint8_t data_directory[kFieldSize];
  uint8_t installation_directory[kFieldSize];
  char file_name[kFieldSize];
  char line[kFieldSize];
  uint8_t record[kFieldSize];
  qx::fh::Fcd fcd;
};

Program g;

// Must come before any file operation: it clears the block and then ties it to the name and record
// buffers in g, which therefore have to stay in place.
void set_up_fcd() {
  std::memset(&g.fcd, 0, sizeof g.fcd);
  g.fcd.organisation = qx::fh::kLineSequential;
  g.fcd.open_mode = qx::fh::kClosed;
  qx::store_be16(g.fcd.name_length, kFieldSize);
  g.fcd.status_type = qx::fh::kStatusAnsi85;
  qx::store_be16(g.fcd.max_record_length, kFieldSize);
  qx::store_be16(g.fcd.record_length, kFieldSize);
  qx::store_be16(g.fcd.min_record_length, kFieldSize);
  g.fcd.error_options = qx::fh::kErrorNoRuntimeError;
  g.fcd.close_options = qx::fh::kCloseOption4;
  g.fcd.record_area = g.record;
  g.fcd.file_name = g.file_name;
}

// Runs an operation; a failing status ends the run with the I/O error.
void file_operation(uint16_t code) {
  uint8_t op[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  EXTFH(op, &g.fcd);
  // Only the first status character decides: classes '0' to '2' let the run go on, while a status
  // such as 35 raises the error.
  if (g.fcd.status[0] > '2') CBL_FILE_ERROR(&g.fcd);
}

// Ends the run with -1 and a message when the file layer cannot carry the
// data file's name. Nothing has been looked at, created or deleted yet.
void check_data_file_name(const std::string& data_dir, const std::string& file_name) {
  const char* reason = data_file_name_problem(file_name);
  if (!reason) return;
  std::string text = "mkassoc: data directory \"" + data_dir + "\" cannot be used: " + reason + "\n";
  platform::write_all(platform::std_handle(platform::StdStream::kError), text.data(), text.size());
  qx::rt::stop_run(1, -1);
}

}  // namespace

int32_t mkassoc_main(int32_t, void**) {
  set_up_fcd();
  std::memset(g.data_directory, ' ', kFieldSize);
  std::memset(g.installation_directory, ' ', kFieldSize);
  // The name length given to the FCD is the full 1023, so the rest of the field has to be spaces
  // and not NULs.
  std::memset(g.file_name, ' ', kFieldSize);
  std::memset(g.line, ' ', kFieldSize);

  uint8_t count[4], exception = 0;
  qx::rt::accept_argument_number(count, sizeof count, &exception);
  qx::rt::accept_argument_value(g.data_directory, kFieldSize, &exception);
  qx::rt::accept_argument_value(g.installation_directory, kFieldSize, &exception);
  std::string data_dir = directory_argument(g.data_directory, kFieldSize);
  std::string install_dir = directory_argument(g.installation_directory, kFieldSize);

  uint32_t pointer = 1;
  append_piece(g.file_name, &pointer, data_dir);
  append_piece(g.file_name, &pointer, "\\QXEXPL.DAT ");
  // Checks the full name, not g.file_name, since append_piece may have cut the latter to the
  // field.
  check_data_file_name(data_dir, data_dir + "\\QXEXPL.DAT");

  qx::lib::FileDetailsRecord details;
  if (CBL_CHECK_FILE_EXIST(g.file_name, &details) == 0) CBL_DELETE_FILE(g.file_name);
  g.fcd.lock_mode = 0;
  file_operation(qx::fh::kOpOpenOutput);
  for (int n = 1; n <= kLineCount; ++n) {
    uint32_t length = build_line(n, install_dir, g.line);
    // Copies just the counted characters and pads with spaces, which keeps the NUL and any remains
    // of an earlier line in g.line out of the record.
    std::memcpy(g.record, g.line, length);
    std::memset(g.record + length, ' ', kFieldSize - length);
    file_operation(qx::fh::kOpWrite);
  }
  file_operation(qx::fh::kOpClose);
  qx::rt::stop_run(0, 0);
}

int32_t mkassoc_cancel() {
  // Calls EXTFH directly and not through file_operation, so a failing close does not raise the I/O
  // error during a cancel.
  if (g.fcd.open_mode < 0x80) {
    uint8_t op[2] = {0xFA, 0x80};
    EXTFH(op, &g.fcd);
  }
  return qx::rt::current_return_code();
}

}  // namespace qx::assoc
