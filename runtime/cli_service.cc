/*
 * Carries out the numbered command-line-interface functions for programs. A call brings a result
 * area, a function number and a block; numbers on the not-implemented list are reported on
 * standard error, and the others are looked up in the run-time's own table and then in those of
 * the layers. The table entry says whether a block is required and whether the dispatcher or the
 * handler fills the result. Between calls the handlers share the switches, the command-line area
 * and the status of the last shell command.
 */
#include "runtime/cli_service.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include "platform/handle.h"
#include "platform/shell_command.h"
#include "runtime/big_endian.h"
#include "runtime/command_line.h"
#include "runtime/layer_services.h"
#include "runtime/loaded_programs.h"
#include "runtime/nested_run.h"
#include "runtime/program.h"
#include "runtime/program_name.h"
#include "runtime/program_table.h"
#include "runtime/resolvers.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = 1;
constexpr size_t kMaxCommandLineArea = 256;

// Holds the status in full, or -1 when the shell could not be run, while the functions that run
// commands return just its low byte.
int32_t g_last_command_status = 0;

void write_to(platform::StdStream stream, const std::string& text) {
  platform::write_all(platform::std_handle(stream), text.data(), text.size());
}

// A number that passes here may still have no entry in a table; it then fails without the message.
bool not_implemented(uint8_t f) {
  if (f == 0 || f > 69) return true;
  static const uint8_t kMissing[] = {20, 27, 29, 30, 31, 33, 38, 39, 40, 41, 43, 44, 45,
                                     50, 51, 54, 55, 56, 57, 62, 63, 65, 66, 67, 68};
  for (uint8_t m : kMissing)
    if (m == f) return true;
  return false;
}


// A program name as a length byte and text, ending at a space.
std::string counted_name(const uint8_t* block) {
  std::string name(reinterpret_cast<const char*>(block + 1), block[0]);
  size_t space = name.find(' ');
  return space == std::string::npos ? name : name.substr(0, space);
}

void set_numbered_switches(const uint8_t* bytes, uint8_t d_bit) {
  SwitchBlock& s = switches();
  std::memcpy(s.numbered, bytes, sizeof s.numbered);
  // Only bit 0 of switch D changes: 0x06 with a `d_bit` of 1 becomes 0x07, the other bits staying
  // as they were.
  s.upper['D' - 'A'] = static_cast<uint8_t>((s.upper['D' - 'A'] & ~1u) | (d_bit & 1u));
}

// The calling program's switch area receives the numbered switches and
// switch D bit 0.
void copy_switches_to_caller() {
  ActivationRecord* a = current_activation();
  if (!a || !a->program || !a->program->descriptor) return;
  copy_switches_to_area(a->program->descriptor->switch_area);
}

// Function 64: sub-function, length n, n data bytes.
int32_t switch_block(uint8_t* block) {
  uint8_t sub = block[0];
  uint8_t n = block[1];
  uint8_t* data = block + 2;
  SwitchBlock& s = switches();
  // Sub-functions 2 and 3 count the D byte in n and use n - 1 for the rest, so n = 0 must leave
  // first: the unsigned difference would wrap and 32 bytes would be copied.
  if (n == 0 || sub > 3) return kOk;
  switch (sub) {
    case 0:
      std::memcpy(data, s.upper, n < 26 ? n : 26);
      break;
    case 1:
      std::memcpy(s.upper, data, n < 26 ? n : 26);
      break;
    case 2:
      data[0] = switch_bit('D', 0) ? 1 : 0;
      std::memcpy(data + 1, s.numbered, (n - 1u) < 32u ? n - 1u : 32u);
      break;
    case 3: {
      uint8_t numbered[32];
      // Starting from the present switches lets a short block change part of them: n = 5 sets D
      // and the first four, and the other 28 keep their values.
      std::memcpy(numbered, s.numbered, sizeof numbered);
      std::memcpy(numbered, data + 1, (n - 1u) < 32u ? n - 1u : 32u);
      set_numbered_switches(numbered, data[0]);
      copy_switches_to_caller();
      break;
    }
  }
  return kOk;
}

// Function 15's fallback: a disk-search module, looked up once by name.
// None is linked in this system, so the search ends with the program
// table and the library resolvers.
bool disk_search_finds(const std::string& name) {
  static bool looked_up = false;
  static ProgramTableEntry* module = nullptr;
  // A separate flag remembers that the search was made, since a null `module` is also its outcome
  // when nothing was found.
  if (!looked_up) {
    looked_up = true;
    module = find_program_entry("qX_ld_disk_search", kRequestCall);
  }
  if (!module || module->removed) return false;
  std::string copy = name;
  void* params[2] = {&copy[0], nullptr};
  return reinterpret_cast<ProgramEntry>(module->address)(1, params) == 0;
}

int32_t run_command(const std::string& command) {
  int status = 0;
  if (platform::run_shell_command(command, &status) != platform::kOk) status = -1;
  g_last_command_status = status;
  // A status of 300 is returned as 44, and the -1 of a command that could not be run as 255.
  return status & 0xFF;
}

int32_t no_extension(uint8_t, uint8_t*, uint8_t*) { return kFailed; }

int32_t set_command_line(uint8_t, uint8_t*, uint8_t* block) {
  std::string text(reinterpret_cast<const char*>(block + 1), block[0]);
  replace_command_line_area(text);
  return command_line_area().size() < text.size() ? kFailed : kOk;
}

int32_t take_command_line(uint8_t, uint8_t*, uint8_t* block) {
  const std::string& area = command_line_area();
  // On entry block[0] is the room the caller has: with 10 and an area of ABC, the text is followed
  // by seven spaces.
  std::memset(block + 1, ' ', block[0]);
  std::memcpy(block + 1, area.data(), area.size() < block[0] ? area.size() : block[0]);
  // Emptied only after the copy, since `area` may refer to the very text being replaced; a second
  // take yields spaces alone.
  replace_command_line_area(std::string());
  return kOk;
}

int32_t command_line_length(uint8_t, uint8_t*, uint8_t* block) {
  const std::string& area = command_line_area();
  size_t first = area.find_first_not_of(' ');
  // Leading spaces are not counted but trailing ones are: two spaces, AB and a space give 3.
  block[0] = static_cast<uint8_t>(first == std::string::npos ? 0 : area.size() - first);
  return kOk;
}

int32_t set_switches(uint8_t, uint8_t*, uint8_t* block) {
  // The block is 33 bytes: the 32 numbered switches, then one byte whose bit 0 goes to switch D.
  set_numbered_switches(block, block[32]);
  copy_switches_to_caller();
  return kOk;
}

int32_t get_switches(uint8_t, uint8_t*, uint8_t* block) {
  std::memcpy(block, switches().numbered, 32);
  block[32] = switch_bit('D', 0) ? 1 : 0;
  return kOk;
}

int32_t set_letter_switches(uint8_t, uint8_t*, uint8_t* block) {
  std::memcpy(switches().upper, block, 26);
  return kOk;
}

int32_t get_letter_switches(uint8_t, uint8_t*, uint8_t* block) {
  std::memcpy(block, switches().upper, 26);
  return kOk;
}

// Functions 15 and 32.
int32_t find_program_by_name(uint8_t f, uint8_t* result, uint8_t* block) {
  std::string name = counted_name(block);
  bool found = !name.empty() && find_program(name, kRequestCall).entry != nullptr;
  // The two functions answer in opposite senses: 15 gives 0 for a program found, 32 gives 1 and
  // stores the same as a big-endian word. An empty name is not looked up and counts as not found.
  if (f == kCliFindProgram) return found || (!name.empty() && disk_search_finds(name)) ? kOk : kFailed;
  store_be16(result, found ? 1 : 0);
  return found ? 1 : 0;
}

int32_t parameter_count(uint8_t, uint8_t*, uint8_t* block) {
  ActivationRecord* a = current_activation();
  block[0] = static_cast<uint8_t>(a ? a->received : 0);
  return kOk;
}

int32_t command_status(uint8_t, uint8_t*, uint8_t* block) {
  store_be16(block, static_cast<uint16_t>(g_last_command_status));
  return kOk;
}

int32_t no_action(uint8_t, uint8_t*, uint8_t*) { return kOk; }

const CliFunction* find_function(uint8_t f);

// Functions 21 and 22: the current drive letter as function 5 gives it, but
// always result 0.
int32_t drive_letter(uint8_t, uint8_t* result, uint8_t* block) {
  // With no layer providing function 5 the block is left as it was, and the result is still 0.
  if (const CliFunction* current = find_function(kCliCurrentDrive))
    current->handler(kCliCurrentDrive, result, block);
  return kOk;
}

int32_t nested_run(uint8_t, uint8_t*, uint8_t* block) {
  int32_t status = 0;
  return run_nested(counted_name(block), &status) == 0 ? kOk : kFailed;
}

int32_t run_with_command_line(uint8_t, uint8_t*, uint8_t* block) {
  std::string text(reinterpret_cast<const char*>(block + 1), block[0]);
  const LayerServices& services = layer_services();
  if (services.command_console_save) services.command_console_save();
  // The text is not cut at a space, so it can hold a command with arguments; the command-line area
  // follows as further ones.
  int32_t status = run_command(text + " " + command_line_area());
  if (services.command_console_restore) services.command_console_restore();
  return status;
}

int32_t activation_identifier(uint8_t, uint8_t* result, uint8_t* block) {
  write_to(platform::StdStream::kOutput,
           "WARNING: calling obsolete cli function 36. ensure progids are 4 byte not 2\n");
  if (ActivationRecord* a = current_activation()) store_be32(block, a->identifier);
  store_be16(result, 0);
  return kOk;
}

int32_t caller_identifier(uint8_t, uint8_t* result, uint8_t* block) {
  write_to(platform::StdStream::kOutput,
           "WARNING: calling obsolete cli function 37. ensure progids are 4 byte not 2\n");
  ActivationRecord* a = current_activation();
  if (!a) return kOk;
  uint32_t wanted = load_be32(block);
  uint32_t caller = 0;
  // Walks from the innermost activation outwards. If A called B and B called C, 0 or C's
  // identifier gives B's, B's gives A's, and A's gives 0, as does one that is not found.
  for (; a; a = a->caller) {
    if (wanted == 0 || a->identifier == wanted) {
      caller = a->caller ? a->caller->identifier : 0;
      break;
    }
  }
  store_be32(result, caller);
  return static_cast<int32_t>(caller);
}

int32_t program_in_table(uint8_t, uint8_t*, uint8_t* block) {
  std::string name = counted_name(block);
  for (const std::string& form : lookup_forms(name))
    if (find_program_entry(form, kRequestCall)) return kOk;
  return kFailed;
}

int32_t run_command_text(uint8_t, uint8_t*, uint8_t* block) {
  // This block has no length byte: the command is text ended by a NUL.
  return run_command(reinterpret_cast<const char*>(block));
}

int32_t switch_block_function(uint8_t, uint8_t*, uint8_t* block) { return switch_block(block); }

// The functions of the run-time itself. The functions on files, drives,
// the communication area and FCDs come from the layers that provide them
// (runtime/layer_services.h).
constexpr CliFunction kRuntimeFunctions[] = {
    {kCliExtension, no_extension, 1, false},  // no extension routine is installed
    {kCliSetCommandLine, set_command_line, 1, true},
    {kCliTakeCommandLine, take_command_line, 1, true},
    {kCliCommandLineLength, command_line_length, 1, true},
    {kCliSetSwitches, set_switches, 1, true},
    {kCliGetSwitches, get_switches, 1, true},
    {kCliSetLetterSwitches, set_letter_switches, 1, true},
    {kCliGetLetterSwitches, get_letter_switches, 1, true},
    {kCliFindProgram, find_program_by_name, 1, true},
    {kCliParameterCount, parameter_count, 1, true},
    {kCliCommandStatus, command_status, 1, true},
    {kCliDriveLetter, drive_letter, 1, true},
    {kCliDriveLetterToo, drive_letter, 1, true},
    {kCliNoAction, no_action, 1, false},
    {kCliProgramCanBeFound, find_program_by_name, 2, true},
    {kCliNestedRun, nested_run, 1, true},
    {kCliRunWithCommandLine, run_with_command_line, 1, true},
    {kCliActivationIdentifier, activation_identifier, 2, true},
    {kCliCallerIdentifier, caller_identifier, 4, true},
    {kCliProgramInTable, program_in_table, 1, true},
    {kCliRunCommand, run_command_text, 1, true},
    {kCliNoActionToo, no_action, 1, false},
    {kCliNoActionAlso, no_action, 1, false},
    {kCliSwitchBlock, switch_block_function, 1, true},
};

const CliFunction* find_in(const CliFunction* entries, size_t count, uint8_t f) {
  for (size_t i = 0; i < count; ++i)
    if (entries[i].code == f) return &entries[i];
  return nullptr;
}

// The entry of function `f`, from the run-time's table or a provider's;
// null when no linked layer provides it.
const CliFunction* find_function(uint8_t f) {
  // The run-time's own table comes first, so a layer cannot replace one of its functions.
  if (const CliFunction* e = find_in(kRuntimeFunctions, std::size(kRuntimeFunctions), f)) return e;
  for (const CliFunctionTable& t :
       {layer_services().cli_file_functions, layer_services().cli_fcd_functions})
    if (const CliFunction* e = find_in(t.entries, t.count, f)) return e;
  return nullptr;
}

}  // namespace

int32_t last_command_status() { return g_last_command_status; }

int32_t cli_service(uint8_t* result, uint8_t function, uint8_t* block) {
  if (not_implemented(function)) {
    char line[64];
    std::snprintf(line, sizeof line, "cli: function %d not implemented\n", function);
    write_to(platform::StdStream::kError, line);
    *result = kFailed;
    return kFailed;
  }
  // A function of a module that is not linked, or one without its block.
  // Directory search (function 69) is in no table: the search services are
  // reached through their routines instead.
  const CliFunction* entry = find_function(function);
  // The handlers here use the block unchecked, so an entry whose handler reads it must have
  // needs_block set.
  if (!entry || (entry->needs_block && !block)) {
    *result = kFailed;
    return kFailed;
  }
  int32_t value = entry->handler(function, result, block);
  // Handlers with a wider result have stored it themselves, and a byte written here would spoil
  // it: the word 00 01 of function 32 would become 01 01.
  if (entry->result_width == 1) *result = static_cast<uint8_t>(value);
  return value;
}

}  // namespace qx::rt

extern "C" int32_t _qXiD791(int32_t count, void** params) {
  // The third parameter must be passed but may be null: whether a block is needed is decided per
  // function.
  if (count < 3 || !params[0] || !params[1]) return 1;
  return qx::rt::cli_service(static_cast<uint8_t*>(params[0]), *static_cast<uint8_t*>(params[1]),
                             static_cast<uint8_t*>(params[2]));
}

QX_BUILTIN_ENTRY("_qXiD791", _qXiD791, qx::rt::kEntryCode);
