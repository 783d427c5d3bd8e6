// The run-time's own tunables (those that "case_sensitivity" in switches.cc
// and "signal_regime" in signals.cc do not cover), with their defaults as
// read by the modules that use them.
#pragma once

#include <cstdint>

namespace qx::rt {

bool command_line_linkage();
bool cobconfig_error_report();
uint32_t shared_memory_segment_size();
uint32_t dynamic_dictionary_limit();
uint32_t dynamic_memory_limit();
bool isam_open_key_check();
// 0 unless set; the file handler reads 0 as 1024.
uint32_t isam_block_size();
uint32_t lock_mode();
bool noretry_on_decl();
bool skip_on_lock();
bool long_filenames();
bool optimized_seeks();
uint32_t max_file_handles();

// The switches d and l set these two.
void set_dynamic_dictionary_limit(uint32_t value);
void set_dynamic_memory_limit(uint32_t value);

}  // namespace qx::rt
