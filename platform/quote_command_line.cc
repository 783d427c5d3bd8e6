// Quoting of an argument vector into one Win32 command line.
//
// The C library of a Win32 child splits its command line with these rules:
// arguments are separated by spaces or tabs; a double quote starts or ends a
// quoted part; 2n backslashes before a quote give n backslashes and the quote
// acts as a delimiter; 2n+1 backslashes before a quote give n backslashes and
// a literal quote; backslashes not followed by a quote are literal.
#include "platform/spawn.h"

namespace platform {

std::string quote_command_line(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (i) line += ' ';
    bool plain = !arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos;
    if (plain) {
      line += arg;
      continue;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"') {
        line.append(backslashes * 2 + 1, '\\');
      } else {
        line.append(backslashes, '\\');
      }
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

}  // namespace platform
