// Numbered run-time errors.
//
// A run-time error is reported in the fixed report format, shown to the
// error procedures, and ends the run unit through run-time exit with -1.
// Raised before the error-reporting initialiser or after its terminator,
// it prints the one-line "rts32: Error %d encountered during ..." text and
// ends the process at once. An error raised while another is being
// reported prints "rts32: Fatal Error while attempting to process error
// %d" with the first number and ends the run; a third ends the process at
// once.
#pragma once

#include <cstdint>
#include <string>

namespace qx::rt {

// The run-time's error numbers, each under one name wherever it is raised,
// returned or compared.
enum RuntimeError : int32_t {
  kErrorConfiguration = 79,         // a bad line in the configuration file
  kErrorFileOperation = 100,        // a file operation the handler refuses
  kErrorEmptyProgramName = 104,
  kErrorNoMemory = 105,
  kErrorModuleNotLinked = 107,      // named by its marker, such as "I_SHAREDMEM"
  kErrorSignal11 = 114,             // invalid memory access
  kErrorSignal4 = 115,              // illegal instruction
  kErrorNameUndefined = 118,        // a shared-memory name or symbol not defined
  kErrorSymbolNotFound = 119,
  kErrorUnmatchedParenthesis = 155, // the command line's switch group
  kErrorMemoryLimit = 157,          // no room: the memory limit or a full area
  kErrorBadFileOperation = 161,
  kErrorSignal8 = 162,              // arithmetic fault
  kErrorSubsystem = 164,            // CBL_SUBSYSTEM misuse
  kErrorProgramNotFound = 173,
  kErrorLibraryNotLoadable = 174,
  kErrorCancelActive = 177,         // CANCEL of an active program
  kErrorChainNotAllowed = 179,
  kErrorBadParameter = 181,
  kErrorOperatorInput = 184,        // an answer that cannot be read from the operator
  kErrorNameTooLong = 188,
  kErrorLoadFailure = 198,
  kErrorInternal = 200,             // internal logic error
  kErrorNoRunUnit = 202,            // no run unit's shared area is attached
};

// A kind 3 ("Execution") error naming the current program's file.
[[noreturn]] void raise_error(int number);

// As raise_error, with a formatted text (at most 264 characters) appended
// to the report, such as "(Signal %d)".
[[noreturn]] void raise_error_text(int number, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// As raise_error_text, naming `file` (the current program's when null).
[[noreturn]] void raise_error_text_for_file(int number, const char* file, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A kind 1 ("Load") error for the module, program or library `name`:
// "(Symbol `name')" for 118 and 119, "(name)" for the others; the name is
// cut to 261 characters, and an empty or null name adds nothing.
[[noreturn]] void raise_load_error(int number, const char* name);

// A kind 1 error naming `file` in the head.
[[noreturn]] void raise_load_error_for_file(int number, const char* file);

// A kind 2 ("Runtime") error naming `file` in the head.
[[noreturn]] void raise_service_error(int number, const char* file);

// A kind 5 error at `offset` of `segment` of the current program;
// kNoSegment reports it as an "Execution" error at segment 0.
constexpr int32_t kNoSegment = -1;
[[noreturn]] void raise_object_code_error(int number, int32_t segment, uint32_t offset);

// A kind 5 error with "(in source, line n)" appended, segment and offset 0.
[[noreturn]] void raise_object_code_error_at(int number, const char* source, uint32_t line);

// An API error: codes 1000-1011 raise the error of the API table with
// "(routine API error code)..." appended (routine "CBL_" when null), codes
// below 1000 raise that number plainly, codes above 1011 raise 181.
[[noreturn]] void raise_api_error(int code, const char* routine);

// The run-time error an API code stands for (the code itself below 1000,
// 181 above 1011).
int api_error_number(int code);

// A kind 4 ("I/O") error for the file status `key1`, `key2` (of the
// ANSI'85 statuses when `ans85`), naming `file`. CBL_FILE_ERROR
// (filehandler/file_error.h) raises it for an FCD.
[[noreturn]] void raise_io_error(uint8_t key1, uint8_t key2, bool ans85, const std::string& file);

// The number of the error being reported, 0 when none, -1 after a nested
// failure.
int error_in_progress();

// Ends the state of reporting an error whose run unit has ended without
// ending the process (a nested run unit that a run-time error ended), so
// that the next error is reported afresh, and puts the default error
// procedure back into the list that the report emptied.
void end_error_report();

// The number of the last error reported.
int last_error_number();

// The run-wide extended status of the last file operation, set by the
// file handler's front end.
void set_file_error_status(uint32_t status);
uint32_t file_error_status();

}  // namespace qx::rt
