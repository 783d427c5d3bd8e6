// The converter's run: start-up, the command line, the output files, the
// loop over the input files and the end. The program's entry calls it and
// stops the run unit with the return code it gives.
#pragma once

#include <cstdint>

namespace qx::cvthdr {

struct Context;

// Runs the converter on the command line of the run unit. Every open
// input and output file is closed and the record stores are deleted on
// every way out. The result is the run's return code.
int32_t run_converter(Context& cx);

// Takes the operating-system type code: the default type table (32-bit
// from 128 on, else 16-bit), the path separator ("/" for 128 and 129, ":"
// for 140, else "\\"), the banner flag (on only with "\\") and the default
// calling-convention values.
void set_system_type(Context& cx, uint8_t type);

// Closes whatever is still open (the program's cancel entry).
void close_everything(Context& cx);

// The main loop over a source file that open_with_search opened: each line
// starts with
// a directive (handed to the preprocessor) or a declaration token (handed
// to the parser unless lines are being skipped); the rest of the line is
// dropped. Ends at the end of the input, closing the file.
void convert_open_file(Context& cx);

}  // namespace qx::cvthdr
