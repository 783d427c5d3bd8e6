/*
 * Derives the program's display name from its executable's path and builds the console title from
 * a given name.
 */
#include "console/program_title.h"

#include <cstdio>

#include "platform/path.h"
#include "platform/process.h"

namespace qx::con {

std::string program_base_name() {
  std::string exe = platform::executable_path();
  if (exe.empty()) return "rts";
  return platform::split_path(exe).name;
}

std::string console_title_for(const std::string& name, bool windowed, uint32_t pid) {
  if (!windowed) return name;
  char buf[64];
  // Name PROG and pid 4660 give "PROG.EXE - COBOL Text Window : PID = 00001234h".
  std::snprintf(buf, sizeof buf, ".EXE - COBOL Text Window : PID = %08Xh", pid);
  return name + buf;
}

}  // namespace qx::con
