// A nested run unit (CALL X"91" function 34): a program called by name
// whose STOP RUN or run-time error ends only the nested run.
#pragma once

#include <cstdint>
#include <string>

namespace qx::rt {

// Runs the program `name` as a nested run unit, passing the command-line
// area as its parameter when "command_line_linkage" is TRUE. When it ends
// (by returning, STOP RUN or a run-time error) the active chain is
// restored and the exit procedures are run. Returns 0 with its exit status
// in `*status`, or the error number (198 when it cannot be found).
int run_nested(const std::string& name, int32_t* status);

}  // namespace qx::rt
