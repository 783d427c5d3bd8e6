/*
 * Turns the advance of a WRITE into the control character that leads a printer record.
 * printer_records picks that character from a line count or a channel number. It works off an
 * advance of more than three lines with blank records, which go straight to the file through
 * write_printer_blank, and then hands the data record back for the caller to write. Blank records
 * are therefore in the file before the data record, and a failure among them ends the request
 * early.
 */
#include "filehandler/module/sequential/seq_printer.h"

#include <cstring>

#include "runtime/big_endian.h"

namespace qx::fh::module {

bool control_for_lines(uint32_t lines, bool ebcdic, uint8_t* out) {
  static const uint8_t kAscii[4] = {'+', ' ', '0', '-'};
  static const uint8_t kEbcdic[4] = {0x4E, 0x40, 0xF0, 0x60};
  if (lines > 3) return false;
  *out = ebcdic ? kEbcdic[lines] : kAscii[lines];
  return true;
}

bool control_for_channel(uint32_t channel, bool ebcdic, uint8_t* out) {
  if (channel >= 1 && channel <= 9) {
    *out = static_cast<uint8_t>(ebcdic ? 0xF0 + channel : '0' + channel);
  } else if (channel >= 10 && channel <= 12) {
    *out = static_cast<uint8_t>(ebcdic ? 0xC1 + (channel - 10) : 'A' + (channel - 10));
  } else if (channel == 16 || channel == 17) {
    *out = static_cast<uint8_t>(ebcdic ? 0xE5 + (channel - 16) : 'V' + (channel - 16));
  } else if (channel == 31) {
    *out = 'Z';
  } else {
    return false;
  }
  return true;
}

Status printer_records(Call& c, uint32_t length, std::vector<uint8_t>& record) {
  Fcd& f = c.fcd;
  const Request& r = c.request;
  bool ebcdic = (f.record_options & kRecordEbcdic) != 0;
  bool before_area = (f.record_options & kRecordControlBefore) != 0;
  std::vector<uint8_t> copy;
  const uint8_t* data = outgoing_record(c, length, copy);
  if (r.carriage_control) {  // FAF2: the record as it is
    record.assign(data, data + length);
    return kOk;
  }
  uint8_t control = 0;
  // With no advance clause the record gets the one-line control, a space.
  uint32_t lines = 1;
  if (r.advance == Advance::kLines) {
    lines = load_be16(f.key_or_lines);
  } else if (r.advance == Advance::kPage) {
    uint8_t second = static_cast<uint8_t>(r.code);
    bool channel = second == 0xEC || second == 0xED;
    uint32_t k = channel ? load_be16(f.key_or_lines) : 1;
    if (!control_for_channel(k, ebcdic, &control)) return st9(100);
    // The all-ones count marks that a channel has already set `control`, so the line-count block
    // is skipped.
    lines = 0xFFFFFFFFu;
  }
  uint32_t record_length = before_area ? length + 1 : length;
  if (lines != 0xFFFFFFFFu) {
    uint8_t three = 0;
    control_for_lines(3, ebcdic, &three);
    std::vector<uint8_t> blank(record_length, ebcdic ? 0x40 : ' ');
    blank[0] = three;
    // Blank records carry the three-line control. An advance of 8 writes two of them and leaves 2,
    // so the data record gets '0'.
    while (lines > 3) {
      Status ws = write_printer_blank(c, blank.data(), record_length);
      if (!succeeded(ws)) return ws;
      lines -= 3;
    }
    control_for_lines(lines, ebcdic, &control);
  }
  if (before_area) {
    if (f.record_area) f.record_area[-1] = control;
    record.assign(1, control);
    record.insert(record.end(), data, data + length);
  } else {
    // Without the extra byte, the control replaces the first byte of the data and the length stays
    // the same.
    record.assign(data, data + length);
    if (!record.empty()) record[0] = control;
  }
  return kOk;
}

}  // namespace qx::fh::module
