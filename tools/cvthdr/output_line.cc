/*
 * Builds output in one line buffer and writes it as fixed-length records through EXTFH. Callers
 * lay pieces with put_text; write_line then copies the buffer into the current file's record area,
 * issues the write and blanks the buffer for the next line. Each OutputFile carries its own FCD,
 * name and record, which open_output_file links together and later operations reuse.
 */
#include <cstring>

#include "filehandler/frontend/extfh.h"
#include "runtime/big_endian.h"
#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/output_line.h"

namespace qx::cvthdr {

namespace {

void operation(OutputFile* file, uint16_t code) {
  // The operation code goes high byte first, whatever the machine's byte order.
  uint8_t op[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  EXTFH(op, &file->fcd);
}

std::string trimmed(const char* text, int length) {
  std::string s(text, length);
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

}  // namespace

void put_text(Context& cx, int column, std::string_view text) {
  int at = column - 1;
  for (char c : text) {
    if (at >= kOutputLineLength) break;
    if (at >= 0) cx.output.line[at] = c;
    ++at;
  }
  // Text cut at the edge leaves the column at 129: "abcd" from column 127 places only "ab".
  cx.output.column = at + 1;
}

void write_line(Context& cx) {
  // The current file may be null or closed; the line is then still shown in trace mode and
  // cleared.
  OutputFile* file = cx.output.current;
  if (file && file->open) {
    std::memcpy(file->record, cx.output.line, kOutputLineLength);
    operation(file, fh::kOpWrite);
  }
  if (cx.options.trace) display_line(cx, trimmed(cx.output.line, 72));
  std::memset(cx.output.line, ' ', kOutputLineLength);
  cx.output.column = 7;
}

bool open_output_file(OutputFile* file, const char* name) {
  std::memset(file->name, ' ', kNameLength);
  for (int i = 0; i < kNameLength && name[i] != ' ' && name[i] != '\0'; ++i) file->name[i] = name[i];
  fh::Fcd& f = file->fcd;
  std::memset(&f, 0, sizeof f);
  f.organisation = fh::kLineSequential;
  f.open_mode = fh::kClosed;
  store_be16(f.name_length, kNameLength);
  f.status_type = fh::kStatusAnsi85;
  f.access_mode = 0x80;  // the converter tests every status itself
  store_be16(f.max_record_length, kOutputLineLength);
  store_be16(f.record_length, kOutputLineLength);
  store_be16(f.min_record_length, kOutputLineLength);
  // The FCD keeps pointers into `file`, so the OutputFile must not move while it is open.
  f.record_area = file->record;
  f.file_name = file->name;
  operation(file, fh::kOpOpenOutput);
  file->open = f.status[0] == '0';
  return file->open;
}

bool open_externals_file(Context& cx) {
  if (cx.output.externals.open) return true;
  std::string name = field_text(cx.names.externals);
  if (open_output_file(&cx.output.externals, name.c_str())) return true;
  report_message(cx, 17, &name);
  request_stop(cx, kFailedRun);
  return false;
}

void close_output_file(OutputFile* file) {
  if (!file->open) return;
  operation(file, fh::kOpClose);
  // Clearing the flag makes a repeated close do nothing.
  file->open = 0;
}

void close_output_files(Context& cx) {
  close_output_file(&cx.output.main);
  close_output_file(&cx.output.constants);
  close_output_file(&cx.output.externals);
}

}  // namespace qx::cvthdr
