/*
 * Reads the command line into a fixed, space-padded buffer in the context and scans it from left
 * to right. The first character of a word decides whether it is an option group, a continuation
 * mark or an input file name, and each is acted on as it is met. The buffer must be filled before
 * the scan, which otherwise takes text only from the console.
 */
#include <cstring>
#include <string>

#include "runtime/command_line.h"
#include "tools/cvthdr/banner.h"
#include "tools/cvthdr/command_line.h"
#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/options.h"

namespace qx::cvthdr {

namespace {

bool option_group_start(Context& cx, char c) {
  if (c == '-') return true;
  // For these types "/" can open a path such as /usr/x.h, so only "-" starts options.
  bool unix_family = cx.options.os_type == 128 || cx.options.os_type == 129;
  return c == '/' && !unix_family;
}

void read_continuation(Context& cx) {
  display_message_piece(cx, 77);
  std::string line;
  if (!read_console_line(cx, kCommandLineLength, &line)) line.clear();
  // Blanking the whole buffer first keeps the tail of a longer old line from being scanned again;
  // at the end of input it stays blank and the scan ends.
  std::memset(cx.command_line, ' ', kCommandLineLength);
  std::memcpy(cx.command_line, line.data(), line.size());
}

}  // namespace

bool read_command_line(Context& cx) {
  rt::accept_command_line(reinterpret_cast<uint8_t*>(cx.command_line), kCommandLineLength);
  for (char c : cx.command_line)
    if (c != ' ') return true;
  return false;
}

bool command_line_too_long(Context& cx) {
  for (int i = 993; i < 998; ++i)
    if (cx.command_line[i] != ' ') return true;
  return false;
}

void scan_command_line(Context& cx) {
  Scan scan{cx.command_line, kCommandLineLength, 0};
  while (!stopping(cx)) {
    skip_spaces(&scan);
    if (scan.at_end()) return;
    char c = scan.current();
    if (option_group_start(cx, c)) {
      ++scan.position;
      while (!scan.at_end() && scan.current() != ' ' && !stopping(cx)) {
        // The position passes the letter before the option is applied, so the option sees what
        // follows it.
        char letter = scan.text[scan.position++];
        if (!apply_option(cx, letter, &scan)) {
          std::string insert(1, letter);
          report_message(cx, 40, &insert);
          show_help(cx);
          request_stop(cx, kFailedRun);
          return;
        }
      }
    } else if (c == '&') {
      read_continuation(cx);
      scan.position = 0;
    } else {
      std::string name;
      while (!scan.at_end() && scan.current() != ' ') name.push_back(scan.text[scan.position++]);
      add_input_name(cx, name);
    }
  }
}

}  // namespace qx::cvthdr
