// Numbered messages from the message file cvthdr.lng (set 1), and the two
// ways of issuing them: display only, and report, which also writes the
// text into the current output file so that it records every problem.
#pragma once

#include <string>

namespace qx::cvthdr {

struct Context;

// Fetches message `number` into the message buffer (80 characters, space
// after the text), with `insert` (at most 80 characters) for "%1" when it
// is given. The routine's result becomes the return code. When the message
// file cannot be used (a result other than 0 or 403), displays
// "FATAL ERROR -- Cannot access message file", asks for the stop and
// returns false.
bool fetch_message(Context& cx, int number, const std::string* insert = nullptr);

// The fetched text without its trailing spaces.
std::string message_text(Context& cx);

// Fetches and shows the message on the console.
void display_message(Context& cx, int number, const std::string* insert = nullptr);
// The same without a line end (a prompt).
void display_message_piece(Context& cx, int number, const std::string* insert = nullptr);

// Fetches the message and reports it: the pending output line is written,
// the text becomes a line of its own (80 characters and 48 spaces), shown
// unless trace mode shows it anyway, and written to the current output
// file when that file is open.
void report_message(Context& cx, int number, const std::string* insert = nullptr);

}  // namespace qx::cvthdr
