/*
 * Turns run-time errors into a report on the way out of the run unit. The raise_ functions fill an
 * ErrorRequest and pass it to report, which does not return to them: it works out the number,
 * tells the observer, offers the error to the program's trap, composes the text, runs the error
 * procedures and exits. The shared g_state records how far reporting has got, so that an error
 * raised while another is being reported ends the run instead of recursing. end_error_report
 * resets it for a run unit that goes on.
 */
#include "runtime/rt_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/handle.h"
#include "platform/process.h"
#include "runtime/big_endian.h"
#include "runtime/current_program_view.h"
#include "runtime/error_hooks.h"
#include "runtime/layer_services.h"
#include "runtime/error_messages.h"
#include "runtime/error_procedures.h"
#include "runtime/error_report.h"
#include "runtime/run_unit.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

constexpr size_t kFileNameLimit = 260;
constexpr size_t kExtraTextLimit = 264;
constexpr size_t kLoadNameLimit = 261;
constexpr int32_t kTrapIoDefault = 100;

// The API codes 1000-1011 and the errors they raise.
constexpr int kApiFirst = 1000;
// Indexed by code - 1000: code 1004 gives 14, 1007 gives 25 and 1010 gives 20. kApiLast follows
// from the array's length, so an entry added at the end extends the range.
constexpr int kApiErrors[] = {kErrorNoMemory,        kErrorBadParameter,  kErrorBadParameter,
                              kErrorBadParameter,    14,                  kErrorNoMemory,
                              kErrorFileOperation,   25,                  kErrorModuleNotLinked,
                              kErrorBadParameter,    20,                  kErrorNameUndefined};
constexpr int kApiLast = kApiFirst + static_cast<int>(sizeof kApiErrors / sizeof kApiErrors[0]) - 1;

// kIdle means no report is running, kReporting that one is, and kFailed that a second error
// arrived during it.
enum class Guard { kIdle, kReporting, kFailed };

struct ErrorState {
  Guard guard = Guard::kIdle;
  int32_t number = 0;  // the error being reported
  int32_t last = 0;
  uint32_t file_status = 0;
};

ErrorState g_state;

// One error on its way to report. The number is ignored when io is set, because report derives it
// from key1 and key2.
struct ErrorRequest {
  int kind = kErrorKindExecution;
  int32_t number = 0;
  const char* file = nullptr;  // null: the current program's
  std::string extra;
  bool io = false;
  uint8_t key1 = 0, key2 = 0;
  bool file_ans85 = false;
  bool position_given = false;  // kind 5
  bool segment_given = false;
  int32_t segment = 0;
  uint32_t offset = 0;
};

void write_stderr(const char* text) {
  platform::Handle h = platform::std_handle(platform::StdStream::kError);
  if (h != platform::kNoHandle) platform::write_all(h, text, std::strlen(text));
}

std::string format_text(size_t limit, const char* format, va_list ap) {
  char buf[kFormatBufferSize];
  std::vsnprintf(buf, sizeof buf, format, ap);
  std::string text = buf;
  if (text.size() > limit) text.resize(limit);
  return text;
}

[[noreturn]] void report(ErrorRequest r) {
  CurrentProgramView program = current_program_view();
  bool extended = switch_bit('Q', 0) || program.extended_statuses;
  IoErrorCode io_code;
  if (r.io) {
    io_code = io_error_code(r.key1, r.key2, extended, program.ans85_statuses || r.file_ans85,
                            g_state.file_status);
    r.number = io_code.number;
  }

  ErrorReporting state = error_reporting_state();
  // Outside the run, one line goes to standard error and the process ends at once; no trap,
  // observer or error procedure is called.
  if (state != ErrorReporting::kDuringRun) {
    char line[96];
    std::snprintf(line, sizeof line, "rts32: Error %d encountered during %s\n",
                  static_cast<int>(r.number),
                  state == ErrorReporting::kBeforeStartUp ? "initialization" : "finalization");
    write_stderr(line);
    platform::exit_process(-1);
  }

  std::string file = r.file ? r.file : program.file_name;
  if (file.size() > kFileNameLimit) file.resize(kFileNameLimit);

  // Only a nested error gets in here. The second error prints the number of the first, still held
  // in g_state.number, and leaves through run_time_exit; a third, raised during that exit, ends
  // the process directly.
  if (g_state.guard != Guard::kIdle) {
    if (g_state.guard == Guard::kFailed) platform::exit_process(-1);
    char line[96];
    std::snprintf(line, sizeof line, "rts32: Fatal Error while attempting to process error %d\n",
                  static_cast<int>(g_state.number));
    write_stderr(line);
    g_state.guard = Guard::kFailed;
    run_time_exit(-1);
  }
  g_state.guard = Guard::kReporting;
  g_state.number = r.number;
  g_state.last = r.number;
  // Runs with the guard already set, so an error raised inside the hook counts as nested.
  if (void (*start)() = layer_services().error_display_start) start();

  ErrorObserver observe = error_observer();
  if (program.error_trap) {
    // For a file error the trap gets the file status when extended statuses are on, otherwise key2
    // when key1 is '9', and 100 in the remaining cases; keys '3' and '5' without extended statuses
    // give 100.
    int32_t value = r.number;
    if (r.io)
      value = extended        ? static_cast<int32_t>(g_state.file_status)
              : r.key1 == '9' ? r.key2
                              : kTrapIoDefault;
    if (observe) observe(kEventRunTimeError, r.number, r.extra.c_str());
    // The trap may take control and never come back, so the guard is released first; otherwise the
    // next error of the continuing program would be taken for a nested one.
    g_state.guard = Guard::kIdle;
    program.error_trap(value);
    // A trap point that does not take control leaves the error to be
    // reported as usual.
    g_state.guard = Guard::kReporting;
  } else if (observe) {
    observe(kEventRunTimeError, r.number, r.extra.c_str());
  }

  ReportParts parts;
  parts.kind = r.kind;
  parts.segment_given = r.segment_given;
  parts.file = file;
  if (r.io) {
    parts.code = io_code.text;
  } else {
    char code[16];
    std::snprintf(code, sizeof code, message_text(kMsgCodeNumber), static_cast<int>(r.number));
    parts.code = code;
  }
  // A position given in the request beats the program's current one; a missing segment is passed
  // as 0 with segment_given false.
  if (r.position_given) {
    parts.segment = r.segment_given ? r.segment : 0;
    parts.offset = r.offset;
  } else if (program.has_position) {
    parts.segment = program.segment;
    parts.offset = program.offset;
  }
  parts.number = r.number;
  parts.extra = r.extra;
  std::unique_ptr<char[]> text = compose_report(parts);
  // The guard is kReporting here, so this takes the nested-error path above and exits instead of
  // trying to compose another report.
  if (!text) raise_error(kErrorNoMemory);
  run_error_procedures(text.get());
  text.reset();
  run_time_exit(-1);
}

ErrorRequest plain(int kind, int number) {
  ErrorRequest r;
  r.kind = kind;
  r.number = number;
  return r;
}

}  // namespace

void raise_error(int number) { report(plain(kErrorKindExecution, number)); }

void raise_error_text(int number, const char* format, ...) {
  ErrorRequest r = plain(kErrorKindExecution, number);
  va_list ap;
  va_start(ap, format);
  r.extra = format_text(kExtraTextLimit, format, ap);
  va_end(ap);
  report(r);
}

void raise_error_text_for_file(int number, const char* file, const char* format, ...) {
  ErrorRequest r = plain(kErrorKindExecution, number);
  r.file = file;
  va_list ap;
  va_start(ap, format);
  r.extra = format_text(kExtraTextLimit, format, ap);
  va_end(ap);
  report(r);
}

void raise_load_error(int number, const char* name) {
  ErrorRequest r = plain(kErrorKindLoad, number);
  if (name && *name) {
    std::string cut(name);
    if (cut.size() > kLoadNameLimit) cut.resize(kLoadNameLimit);
    int message = number == kErrorNameUndefined || number == kErrorSymbolNotFound ? kMsgSymbol
                  : number == kErrorModuleNotLinked                               ? kMsgMissingModule
                                                 : kMsgLoadName;
    char buf[kFormatBufferSize];
    std::snprintf(buf, sizeof buf, message_text(message), cut.c_str());
    r.extra = buf;
    if (r.extra.size() > kExtraTextLimit) r.extra.resize(kExtraTextLimit);
  }
  report(r);
}

void raise_load_error_for_file(int number, const char* file) {
  ErrorRequest r = plain(kErrorKindLoad, number);
  // An empty string, not null, since null would make report use the current program's file name.
  r.file = file ? file : "";
  report(r);
}

void raise_service_error(int number, const char* file) {
  ErrorRequest r = plain(kErrorKindRuntime, number);
  r.file = file ? file : "";
  report(r);
}

void raise_object_code_error(int number, int32_t segment, uint32_t offset) {
  ErrorRequest r = plain(kErrorKindObjectCode, number);
  r.position_given = true;
  r.segment_given = segment != kNoSegment;
  r.segment = segment;
  r.offset = offset;
  report(r);
}

void raise_object_code_error_at(int number, const char* source, uint32_t line) {
  ErrorRequest r = plain(kErrorKindObjectCode, number);
  r.position_given = true;
  r.segment_given = true;
  char buf[kFormatBufferSize];
  std::snprintf(buf, sizeof buf, message_text(kMsgSourcePosition), source ? source : "",
                static_cast<unsigned>(line));
  r.extra = buf;
  if (r.extra.size() > kExtraTextLimit) r.extra.resize(kExtraTextLimit);
  report(r);
}

int api_error_number(int code) {
  // Codes below 1000 are taken as error numbers already and pass unchanged; those above 1011
  // become kErrorBadParameter.
  if (code < kApiFirst) return code;
  if (code > kApiLast) return kErrorBadParameter;
  return kApiErrors[code - kApiFirst];
}

void raise_api_error(int code, const char* routine) {
  // Codes outside the table are raised without the routine's name. raise_error does not return, so
  // only codes 1000 to 1011 go further.
  if (code < kApiFirst || code > kApiLast) raise_error(api_error_number(code));
  ErrorRequest r = plain(kErrorKindExecution, api_error_number(code));
  char buf[kFormatBufferSize];
  std::snprintf(buf, sizeof buf, message_text(kMsgApiError), routine ? routine : "CBL_", code);
  r.extra = buf;
  if (r.extra.size() > kExtraTextLimit) r.extra.resize(kExtraTextLimit);
  report(r);
}

void end_error_report() {
  // Also after a failure while reporting: that run unit has ended, and the
  // one that goes on reports its own errors afresh.
  g_state.guard = Guard::kIdle;
  // Delivering the report emptied the list; the run goes on, so its errors
  // must still reach standard error.
  post_error_procedure(127, default_error_procedure);
}

// Gives 0 when idle, the number being reported, or -1 once a nested error has occurred.
int error_in_progress() {
  switch (g_state.guard) {
    case Guard::kIdle: return 0;
    case Guard::kReporting: return g_state.number;
    default: return -1;
  }
}

// The number survives end_error_report; nested errors and those outside the run do not change it.
int last_error_number() { return g_state.last; }

void raise_io_error(uint8_t key1, uint8_t key2, bool ans85, const std::string& file) {
  ErrorRequest r = plain(kErrorKindIo, 0);
  r.io = true;
  r.key1 = key1;
  r.key2 = key2;
  r.file_ans85 = ans85;
  r.file = file.c_str();
  report(r);
}

// The status is kept until the next call. For a file error, report passes it to io_error_code and,
// with extended statuses on, to the trap.
void set_file_error_status(uint32_t status) { g_state.file_status = status; }
uint32_t file_error_status() { return g_state.file_status; }

}  // namespace qx::rt
