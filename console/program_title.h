// The program's name as the console shows it.
#pragma once

#include <cstdint>
#include <string>

namespace qx::con {

// The base name of the executable file without its extension ("rts" when
// the executable cannot be found).
std::string program_base_name();

// The console title of a console program (its name), or of a windowed one
// ("%s.EXE - COBOL Text Window : PID = %08Xh").
std::string console_title_for(const std::string& name, bool windowed, uint32_t pid);

}  // namespace qx::con
