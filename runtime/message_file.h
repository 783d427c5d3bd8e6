// The reader of the run-time's message file "rts.msg", for
// set_message_file_reader(). It is not installed by default.
//
// The file is plain text, found along the run-time directory list (COBDIR).
// Each message is one line: its number (counted from 1, so message n of
// the built-in table is number n+1), one space or tab, then the text to
// the end of the line. In the text "\n" stands for a line feed, "\t"
// for a tab and "\\" for a backslash. Lines starting with "#" and blank
// lines are ignored; for a number given twice the first line counts.
//
//   # German kind words
//   10 Ausfuehrung
//   8 E/A
#pragma once

#include <cstddef>
#include <string>

namespace qx::rt {

// Reads message `number` of the file `file` found along the run-time
// directory list into `buffer` (`size` bytes with the NUL). 0 when it did;
// 2 when the file cannot be opened; 3 when the message is not there or does
// not fit; 105 when memory runs out.
int read_rts_message(const char* file, int number, char* buffer, size_t size);

// The same for a file given by its path.
int read_message_from_path(const std::string& path, int number, char* buffer, size_t size);

}  // namespace qx::rt
