// CBL_NLS_GET_MSG: numbered message texts from a message file.
//
// Message file format (plain text, one message per line):
//
//   # a comment; blank lines are ignored too
//   $set 1
//   12 Cannot open file %1
//   13 Line one\nline two
//
// "$set n" starts set n (messages before any "$set" line are in set 1).
// A message line is its number, one or more spaces or tabs, then the text
// to the end of the line (a trailing carriage return is dropped). In the
// text "\n" stands for a line feed, "\t" for a tab, "\\" for a backslash;
// "%1" to "%9" are replaced by inserts 1 to 9 and "%%" gives "%". For a
// set and number given twice the first line counts.
//
// The file is named by the base name (8 characters, up to the first space)
// and the extension (4 characters, up to the first space; a leading "." is
// optional): "cvthdr" and "lng" name "cvthdr.lng". It is looked for in the
// current directory, then beside the executable, then in share/qx/ beside
// the executable's directory (bin/../share/qx/ of an installed tree), then in
// the run-time directories (COBDIR).
#pragma once

#include <cstdint>
#include <string>

namespace qx::lib {

// The control block: every field 2 bytes, big-endian.
struct NlsMessageControl {
  uint8_t set[2];
  uint8_t number[2];
  uint8_t buffer_length[2];
  uint8_t returned_length[2];  // set by the routine
  uint8_t insert_count[2];
};
static_assert(sizeof(NlsMessageControl) == 10, "the message control block is 10 bytes");

// Results.
constexpr int32_t kNlsFound = 0;
constexpr int32_t kNlsNoFile = 1;        // the message file cannot be found or read
constexpr int32_t kNlsNoMessage = 2;     // the set or the number is not in the file
constexpr int32_t kNlsTruncated = 403;   // found; the text was cut to the buffer

// Looks up `set`/`number` in the message file at `path` and expands its
// inserts (each the text at its address up to a NUL, at most 80
// characters, trailing spaces dropped). `*text` receives the text.
int32_t read_nls_message(const std::string& path, uint16_t set, uint16_t number,
                         const char* const* inserts, uint16_t insert_count, std::string* text);

// The path of the message file for a base name and extension, or empty.
std::string find_nls_message_file(const char* base, const char* extension);

}  // namespace qx::lib

extern "C" {
// Copies the message into `buffer` (at most the control block's buffer
// length; the rest is left as it is) and its length into the returned
// length. 0 found, 403 found but cut to the buffer, 1 no message file,
// 2 no such message.
int32_t CBL_NLS_GET_MSG(const char* base, const char* extension,
                        qx::lib::NlsMessageControl* control, char* buffer,
                        const char* const* inserts);
}
