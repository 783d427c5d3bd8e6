// The module's configuration: the defaults read once per run unit (from
// the "XFH-DEFAULT" section of the configuration file, or from the
// environment and the run-time without one) and the values of one file's
// section, looked up at its OPEN.
#pragma once

#include <cstdint>
#include <string>

namespace qx::fh::module {

struct FileSettings {
  uint32_t index_cache = 16384;  // INDEXCACHE, 4113..65535
  uint32_t data_cache = 0;       // DATACACHE, at most 32768
  bool key_check = true;         // KEYCHECK
  uint32_t node_size = 1024;     // NODESIZE: 512, 1024 or 4096
  bool fast_read = true;         // FASTREAD
  bool trace = false;            // TRACE
  bool run_unit_lock_detect = true;  // RUNITLOCKDETECT
};

// Clamps as the INDEXCACHE keyword does (empty: 16384).
uint32_t clamp_index_cache(const std::string& value, uint32_t fallback);
// DATACACHE: above 32768 becomes 32768; empty is 0.
uint32_t clamp_data_cache(const std::string& value, uint32_t fallback);

// The defaults of the run unit, read by read_default_settings.
FileSettings& default_settings();
// Reads the defaults: the configuration file (EXTFH, else "extfh.cfg")
// section "XFH-DEFAULT" unless `no_configuration`, or the environment
// (EXTFHBUF, IDXDATBUF, XFHTRACE) and the run-time. `fcd_trace` is option
// byte 89 bit 1 of the first call.
void read_default_settings(bool no_configuration, bool fcd_trace);
// The settings of the file `resolved_name`: its own section's keywords over
// the defaults.
FileSettings settings_for(const std::string& resolved_name);
// Forgets what was read (a new run unit; tests).
void reset_settings();

}  // namespace qx::fh::module
