// What error reporting and the environment entries need to know about the
// program that is running now. The program table installs a provider;
// until it does, the program is the executable itself, with no code
// position, no error trap and the default statuses.
#pragma once

#include <cstdint>
#include <string>

namespace qx::rt {

struct CurrentProgramView {
  // Directory, base name and extension of the program's file.
  std::string file_name;
  // Compiled for ANSI'85 file statuses.
  bool ans85_statuses = false;
  // Asks for extended file statuses.
  bool extended_statuses = false;
  // Native code with a return position: its segment and the offset from
  // the base of the program's (or the segment's) code.
  bool has_position = false;
  int32_t segment = 0;
  uint32_t offset = 0;
  // The fill character of the program's working storage.
  uint8_t working_storage_fill = ' ';
  // Set when the activation carries the error-trap flag: called with the
  // value for the trap point instead of reporting; it does not return.
  void (*error_trap)(int32_t value) = nullptr;
};

// Fills `*view` for the current program; false when there is none.
using CurrentProgramProvider = bool (*)(CurrentProgramView* view);

// Installs the provider (null removes it).
void set_current_program_provider(CurrentProgramProvider provider);

// The current program as the provider describes it, else the executable.
CurrentProgramView current_program_view();

}  // namespace qx::rt
