/*
 * Defines the variables behind the run-time's tunables, declares each with its kind and range, and
 * offers plain accessors for a number of them. An assignment by name writes straight into the
 * variable, and the accessors read it on each call, so a later change shows at once. The
 * initialisers are the values in force until something is assigned.
 */
#include "runtime/tunable_settings.h"

#include "runtime/registration.h"
#include "runtime/tunables.h"

namespace qx::rt {

namespace {

// Both kinds upper-case the value text first, so "true" is accepted as well as "TRUE".
constexpr uint32_t kBool = kTunableBoolean | kTunableUpperCase;       // 0x81
constexpr uint32_t kFlagMask = kTunableFlagMask | kTunableUpperCase;  // 0x85

uint32_t g_command_line_linkage = 0;
uint32_t g_arguments_are_initial = 0;
uint32_t g_command_line_accept = 0;
uint32_t g_cobconfig_error_report = 1;
uint32_t g_program_search_order = 1;
uint32_t g_entry_point_mapper = 0;
uint32_t g_environment_mapper = 0;
uint32_t g_program_environment_mapper = 0;
uint32_t g_shared_memory_segment_size = 65536;
uint32_t g_dynamic_dictionary_limit = 0;
uint32_t g_dynamic_memory_limit = 2147483647;
uint32_t g_core_on_error = 0;
uint32_t g_debug_on_error = 0;
// Null until a text is assigned; afterwards it points into a copy that the tunables code owns and
// frees on the next assignment, so the address must not be kept.
const char* g_dynamic_debug_cmd_ptrace = nullptr;
const char* g_dynamic_debug_cmd_nonptrace = nullptr;
uint32_t g_same_proc_excl_detection = 0;
uint32_t g_isam_open_key_check = 0;
// Zero means not set. It lies outside the declared range, so no assignment by name can bring it
// back.
uint32_t g_isam_block_size = 0;
uint32_t g_lock_mode = 1;
uint32_t g_noretry_on_decl = 0;
uint32_t g_skip_on_lock = 0;
uint32_t g_long_filenames = 1;
uint32_t g_cobol_locking = 1;
uint32_t g_optimized_seeks = 1;
uint32_t g_max_file_handles = 255;

// Values are handled as 32-bit words, and storing a text copies a whole pointer into one; a wider
// pointer would overwrite what follows.
static_assert(sizeof(const char*) == sizeof(uint32_t), "text tunables hold a 4-byte address");

QX_TUNABLE(g_command_line_linkage, "command_line_linkage", kBool, 0, 0, 1, 1);
QX_TUNABLE(g_arguments_are_initial, "arguments_are_initial", kBool, 0, 0, 1, 1);
QX_TUNABLE(g_command_line_accept, "command_line_accept", kBool, 0, 0, 1, 1);
// As a flag mask with step 1, TRUE sets bit 0 and FALSE clears it, leaving the other bits alone.
QX_TUNABLE(g_cobconfig_error_report, "cobconfig_error_report", kFlagMask, 0, 0, 1, 1);
QX_TUNABLE(g_program_search_order, "program_search_order", kTunableInteger, 1, 3, 1, 1);
QX_TUNABLE(g_entry_point_mapper, "entry_point_mapper", kBool, 0, 0, 1, 1);
QX_TUNABLE(g_environment_mapper, "environment_mapper", kBool, 0, 0, 1, 1);
QX_TUNABLE(g_program_environment_mapper, "program_environment_mapper", kBool, 0, 0, 1, 1);
// The four numbers are minimum, maximum, step and element count. The maximum here is the largest
// 32-bit value, so in effect only the lower bound restricts a number.
QX_TUNABLE(g_shared_memory_segment_size, "shared_memory_segment_size", kTunableInteger, 8192,
           4294967295u, 1, 1);
QX_TUNABLE(g_dynamic_dictionary_limit, "dynamic_dictionary_limit", kTunableInteger, 0, 2147483647u,
           1, 1);
QX_TUNABLE(g_dynamic_memory_limit, "dynamic_memory_limit", kTunableInteger, 0, 2147483647u, 1, 1);
QX_TUNABLE(g_core_on_error, "core_on_error", kTunableInteger, 0, 2, 1, 1);
QX_TUNABLE(g_debug_on_error, "debug_on_error", kTunableInteger, 0, 2, 1, 1);
QX_TUNABLE(g_dynamic_debug_cmd_ptrace, "dynamic_debug_cmd_ptrace", kTunableText, 0, 0, 0, 1);
QX_TUNABLE(g_dynamic_debug_cmd_nonptrace, "dynamic_debug_cmd_nonptrace", kTunableText, 0, 0, 0, 1);
QX_TUNABLE(g_same_proc_excl_detection, "same_proc_excl_detection", kBool, 0, 0, 1, 1);
QX_TUNABLE(g_isam_open_key_check, "isam_open_key_check", kBool, 0, 0, 1, 1);
// Powers of 2 from 512 to 4096: 512, 1024, 2048 and 4096 are accepted, 1000 is not.
QX_TUNABLE(g_isam_block_size, "isam_block_size", kTunablePower, 512, 4096, 2, 1);
QX_TUNABLE(g_lock_mode, "lock_mode", kTunableInteger, 0, 2, 1, 1);
QX_TUNABLE(g_noretry_on_decl, "noretry_on_decl", kBool, 0, 0, 1, 1);
QX_TUNABLE(g_skip_on_lock, "skip_on_lock", kBool, 0, 0, 1, 1);
QX_TUNABLE(g_long_filenames, "long_filenames", kBool, 0, 0, 1, 1);
QX_TUNABLE(g_cobol_locking, "cobol_locking", kBool, 0, 0, 1, 1);
QX_TUNABLE(g_optimized_seeks, "optimized_seeks", kBool, 0, 0, 1, 1);
QX_TUNABLE(g_max_file_handles, "max_file_handles", kTunableInteger, 20, 65535, 1, 1);

}  // namespace

bool command_line_linkage() { return g_command_line_linkage != 0; }
bool cobconfig_error_report() { return g_cobconfig_error_report != 0; }
uint32_t shared_memory_segment_size() { return g_shared_memory_segment_size; }
uint32_t dynamic_dictionary_limit() { return g_dynamic_dictionary_limit; }
uint32_t dynamic_memory_limit() { return g_dynamic_memory_limit; }
bool isam_open_key_check() { return g_isam_open_key_check != 0; }
uint32_t isam_block_size() { return g_isam_block_size; }
uint32_t lock_mode() { return g_lock_mode; }
bool noretry_on_decl() { return g_noretry_on_decl != 0; }
bool skip_on_lock() { return g_skip_on_lock != 0; }
bool long_filenames() { return g_long_filenames != 0; }
bool optimized_seeks() { return g_optimized_seeks != 0; }
uint32_t max_file_handles() { return g_max_file_handles; }

// These setters check no range. The switch parser clamps its number to 2147483647 beforehand,
// which is also the maximum declared for both tunables.
void set_dynamic_dictionary_limit(uint32_t value) { g_dynamic_dictionary_limit = value; }
void set_dynamic_memory_limit(uint32_t value) { g_dynamic_memory_limit = value; }

}  // namespace qx::rt
