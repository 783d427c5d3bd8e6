// The output line (128 characters and a current column) and the three
// output files of the run: line-sequential files of 128-character records
// written through EXTFH (open output, write, close).
#pragma once

#include <string>
#include <string_view>

#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

// Places `text` into the output line from `column` (1-based); characters
// past column 128 are dropped. The next column follows the text.
void put_text(Context& cx, int column, std::string_view text);

// Sends the whole line as one record to the current output file (when it
// is open), shows its first 72 characters in trace mode, clears the line
// and sets the next column to 7. A failed write is not reported.
void write_line(Context& cx);

// Names `file` (up to its first space) and opens it for output; true when
// the status begins with "0".
bool open_output_file(OutputFile* file, const char* name);

// Opens the externals file (the main file's name with the extension
// "ext") unless it is open already; message 17 and the stop when it cannot
// be opened. True when it is open.
bool open_externals_file(Context& cx);

// Closes `file` when it is open.
void close_output_file(OutputFile* file);

// Closes every open output file.
void close_output_files(Context& cx);

}  // namespace qx::cvthdr
