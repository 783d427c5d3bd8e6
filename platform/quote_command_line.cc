// Quoting of an argument vector into one Win32 command line.
//
// The C library of a Win32 child splits its command line with these rules:
// arguments are separated by spaces or tabs; a double quote starts or ends a
// quoted part; 2n backslashes before a quote give n backslashes and the quote
// acts as a delimiter; 2n+1 backslashes before a quote give n backslashes and
// a literal quote; backslashes not followed by a quote are literal.
#include <cstring>

#include "platform/spawn.h"

namespace platform {

namespace {

void append_quoted(std::string* line, const char* arg) {
  bool plain = *arg != '\0' && std::strpbrk(arg, " \t\n\v\"") == nullptr;
  if (plain) {
    *line += arg;
    return;
  }
  *line += '"';
  size_t backslashes = 0;
  for (const char* p = arg; *p; ++p) {
    if (*p == '\\') {
      ++backslashes;
      continue;
    }
    if (*p == '"') {
      line->append(backslashes * 2 + 1, '\\');
    } else {
      line->append(backslashes, '\\');
    }
    backslashes = 0;
    *line += *p;
  }
  line->append(backslashes * 2, '\\');
  *line += '"';
}

}  // namespace

std::string quote_command_line(const char* const* argv) {
  std::string line;
  for (const char* const* arg = argv; *arg; ++arg) {
    if (arg != argv) line += ' ';
    append_quoted(&line, *arg);
  }
  return line;
}

std::string quote_command_line(const std::vector<std::string>& argv) {
  std::vector<const char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(arg.c_str());
  pointers.push_back(nullptr);
  return quote_command_line(pointers.data());
}

}  // namespace platform
