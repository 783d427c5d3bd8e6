#include "runtime/rt_error.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/handle.h"
#include "platform/process.h"
#include "runtime/registration.h"
#include "runtime/run_unit.h"

namespace qx::rt {

namespace {

int g_guard = 0;  // the error being reported; -1 after a nested failure

void write_stderr(const std::string& text) {
  platform::Handle h = platform::std_handle(platform::StdStream::kError);
  if (h != platform::kNoHandle) platform::write_all(h, text.data(), text.size());
}

[[noreturn]] void report(int number, const std::string& extra) {
  int state = error_reporting_state();
  if (state != 1) {
    char line[96];
    std::snprintf(line, sizeof line, "rts32: Error %d encountered during %s\n", number,
                  state == 0 ? "initialization" : "finalization");
    write_stderr(line);
    platform::exit_process(-1);
  }
  if (g_guard != 0) {
    if (g_guard == -1) platform::exit_process(-1);
    char line[96];
    std::snprintf(line, sizeof line, "rts32: Fatal Error while attempting to process error %d\n",
                  g_guard);
    write_stderr(line);
    g_guard = -1;
    run_time_exit(-1);
  }
  g_guard = number;
  std::string file = platform::executable_path();
  if (file.size() > 260) file.resize(260);
  char head[400];
  std::snprintf(head, sizeof head, "\n%s error : file '%s'\nerror code: %d, pc=%X, call=%d, seg=%d",
                "Execution", file.c_str(), number, 0u, 1, 0);
  std::string text = head;
  text += extra;
  // The default error procedure: the report and two newlines.
  write_stderr(text + "\n\n");
  g_guard = 0;
  run_time_exit(-1);
}

void error_reporting_initialiser() { set_error_reporting_state(1); }
void error_reporting_terminator() { set_error_reporting_state(-1); }

QX_INITIALISER(error_reporting_initialiser, 205);
QX_TERMINATOR(error_reporting_terminator, 205);

}  // namespace

void raise_error(int number) { report(number, std::string()); }

void raise_error_text(int number, const char* format, ...) {
  char buf[265];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  report(number, buf);
}

int error_in_progress() { return g_guard; }

}  // namespace qx::rt
