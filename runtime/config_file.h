// The configuration file: "set" lines that assign tunables and "setenv"
// lines that set environment variables, read at start-up (initialiser 210)
// from COBCONFIG or "cobopt.cfg" along the run-time directory list.
#pragma once

#include <string>

#include "platform/handle.h"
#include "runtime/tunables.h"

namespace qx::rt {

struct ConfigFileOutcome {
  int error = 0;  // 0, or the error of the line that stopped the reading
  int line = 0;   // that line's number, counted from 1
};

// Reads the lines of an open file and applies them with `table`. Each
// line, with its line feed, must fit in 80 characters. An error stops the
// reading and is returned when the table's "cobconfig_error_report" is
// TRUE; when it is FALSE an error stops the reading silently, except that
// a line with an unknown keyword is then skipped.
ConfigFileOutcome read_config_file(platform::Handle file, const TunableTable& table);

// The file the initialiser reads: COBCONFIG when set and not empty, else
// the first "cobopt.cfg" along the run-time directory list that opens.
// False when none opens; `*file` is then kNoHandle.
bool open_config_file(std::string* path, platform::Handle* file);

}  // namespace qx::rt
