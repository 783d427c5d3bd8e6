// Composing the text of a run-time error report.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qx::rt {

// Error kinds, shown as the first word of the report.
constexpr int kErrorKindLoad = 1;
constexpr int kErrorKindRuntime = 2;
constexpr int kErrorKindExecution = 3;
constexpr int kErrorKindIo = 4;
constexpr int kErrorKindObjectCode = 5;

// Report buffer: the text (at most 323 characters), its NUL and the error
// number as two bytes, high byte first. Each piece is formatted in a
// buffer of 325 bytes first.
constexpr size_t kReportBufferSize = 326;
constexpr size_t kFormatBufferSize = 325;
constexpr size_t kReportTextLimit = kReportBufferSize - 3;

// The word for `kind`: "Object Code" for kind 5 only when a segment was
// given, else "Execution"; "UNKNOWN" for kinds outside 1-5.
const char* error_kind_word(int kind, bool segment_given);

// The error code of an I/O error with status bytes key1, key2, and the
// error number it stands for. `extended` is switch Q bit 0 or the
// program's request for extended statuses; `ans85` the program's
// ANSI'85 statuses; `extended_status` the run-wide status of the last file
// operation.
struct IoErrorCode {
  std::string text;
  int32_t number = 0;
};
IoErrorCode io_error_code(uint8_t key1, uint8_t key2, bool extended, bool ans85,
                          uint32_t extended_status);

struct ReportParts {
  int kind = kErrorKindExecution;
  bool segment_given = false;  // kind 5: a segment number was given
  std::string file;
  std::string code;  // the error code text
  uint32_t offset = 0;
  int32_t segment = 0;
  int32_t number = 0;  // for the error text and behind the NUL
  std::string extra;   // the "(...)" text, may be empty
};

// Composes the report: the head (message 13), the error-text source's text
// (message 14, or 15 when it has none) for a non-zero number, then the
// extra text; without either the head's last line feed is dropped. Null
// when memory for the buffers cannot be had.
std::unique_ptr<char[]> compose_report(const ReportParts& parts);

// The error number stored behind the report's text.
int32_t report_number(const char* report);

}  // namespace qx::rt
