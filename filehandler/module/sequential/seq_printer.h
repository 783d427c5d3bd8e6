// Printer (carriage-control) format: each record starts with the ANSI
// carriage-control character for the advance it was written with.
#pragma once

#include <cstdint>
#include <vector>

#include "filehandler/module/sequential/seq_file.h"

namespace qx::fh::module {

// The control character for `lines` (0-3) or a page, or for channel k;
// false for a channel that has none.
bool control_for_lines(uint32_t lines, bool ebcdic, uint8_t* out);
bool control_for_channel(uint32_t channel, bool ebcdic, uint8_t* out);

// Writes the blank records an advance of more than 3 lines needs and
// builds the record itself (control character and data) in `record`.
// 9/100 for a channel without a control character.
Status printer_records(Call& c, uint32_t length, std::vector<uint8_t>& record);

// Writes one record of a printer file (a blank one of the advance).
Status write_printer_blank(Call& c, const uint8_t* record, uint32_t length);

}  // namespace qx::fh::module
