// Numbered run-time errors.
//
// A run-time error is reported in the fixed report format and ends the run
// unit through run-time exit with -1. Raised before the error-reporting
// initialiser or after its terminator, it prints the one-line
// "rts32: Error %d encountered during ..." text and ends the process at once.
#pragma once

namespace qx::rt {

// A kind 3 ("Execution") error naming the current program's file.
[[noreturn]] void raise_error(int number);

// As raise_error, with a formatted text (at most 264 characters) appended
// to the report, such as "(Signal %d)".
[[noreturn]] void raise_error_text(int number, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The number of the error being reported, 0 when none.
int error_in_progress();

}  // namespace qx::rt
