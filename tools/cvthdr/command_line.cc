#include "tools/cvthdr/command_line.h"

#include <cstring>
#include <string>

#include "runtime/command_line.h"
#include "tools/cvthdr/banner.h"
#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/options.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

namespace {

bool option_group_start(char c) {
  if (c == '-') return true;
  bool unix_family = g.options.os_type == 128 || g.options.os_type == 129;
  return c == '/' && !unix_family;
}

void read_continuation() {
  display_message_piece(77);
  std::string line;
  if (!read_console_line(kCommandLineLength, &line)) line.clear();
  std::memset(g.command_line, ' ', kCommandLineLength);
  std::memcpy(g.command_line, line.data(), line.size());
}

}  // namespace

bool read_command_line() {
  rt::accept_command_line(reinterpret_cast<uint8_t*>(g.command_line), kCommandLineLength);
  for (char c : g.command_line)
    if (c != ' ') return true;
  return false;
}

bool command_line_too_long() {
  for (int i = 993; i < 998; ++i)
    if (g.command_line[i] != ' ') return true;
  return false;
}

void scan_command_line() {
  Scan scan{g.command_line, kCommandLineLength, 0};
  while (!stopping()) {
    skip_spaces(&scan);
    if (scan.at_end()) return;
    char c = scan.current();
    if (option_group_start(c)) {
      ++scan.position;
      while (!scan.at_end() && scan.current() != ' ' && !stopping()) {
        char letter = scan.text[scan.position++];
        if (!apply_option(letter, &scan)) {
          std::string insert(1, letter);
          report_message(40, &insert);
          show_help();
          request_stop(kFailedRun);
          return;
        }
      }
    } else if (c == '&') {
      read_continuation();
      scan.position = 0;
    } else {
      std::string name;
      while (!scan.at_end() && scan.current() != ' ') name.push_back(scan.text[scan.position++]);
      add_input_name(name);
    }
  }
}

}  // namespace qx::cvthdr
