// The sample program: shows the parameters the run-time passed to it and
// what the argument services see.
#include <cstdio>
#include <string>

#include "platform/handle.h"
#include "runtime/command_line.h"
#include "runtime/main_program.h"
#include "runtime/switches.h"

namespace {

void say(const std::string& text) {
  platform::write_all(platform::std_handle(platform::StdStream::kOutput), text.data(), text.size());
}

std::string trimmed(const uint8_t* field, size_t size) {
  std::string s(reinterpret_cast<const char*>(field), size);
  // For a field of nothing but spaces the search gives npos, and adding 1 wraps to 0, so the whole
  // string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

int32_t showargs(int32_t count, void** params) {
  say("showargs: " + std::to_string(count) + " parameter(s)\n");
  // The parameters are read as NUL-terminated strings and numbered from 1 in the output.
  for (int32_t i = 0; i < count; ++i)
    say("  parameter " + std::to_string(i + 1) + ": [" + static_cast<const char*>(params[i]) + "]\n");

  uint8_t number[4], exception = 0;
  qx::rt::accept_argument_number(number, sizeof number, &exception);
  // The field has four characters and no NUL, so the length must be given.
  say("ARGUMENT-NUMBER: " + std::string(reinterpret_cast<char*>(number), 4) + "\n");
  uint8_t area[80];
  qx::rt::accept_command_line(area, sizeof area);
  say("COMMAND-LINE: [" + trimmed(area, sizeof area) + "]\n");
  std::string k;
  // Bit 0 is printed first, so "+K4" turns on the fifth character from the left.
  for (int bit = 0; bit < 8; ++bit) k += qx::rt::switch_bit('K', bit) ? '1' : '0';
  say("switch K bits 0-7: " + k + "\n");
  return 0;
}

QX_MAIN_PROGRAM(showargs)
