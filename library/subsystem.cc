/*
 * Gives loaded programs subsystem identifiers and cancels the inactive programs that share one.
 * CBL_SUBSYSTEM picks declare, cancel or leave by the function byte. declare resolves the name,
 * takes a number from allocate_identifier and stores it both in the loaded program and in the
 * caller's block, from which a later cancel reads it. The counter and the wrap flag carry over
 * from call to call until a reset.
 */
#include "library/subsystem.h"

#include <string>

#include "runtime/big_endian.h"
#include "runtime/call_by_name.h"
#include "runtime/cancel.h"
#include "runtime/loaded_programs.h"
#include "runtime/program_table.h"
#include "runtime/registration.h"
#include "runtime/resolvers.h"
#include "runtime/rt_error.h"

namespace qx::lib {

namespace {

constexpr size_t kMaxName = 260;

uint16_t g_counter = 0;
bool g_wrapped = false;

bool in_use(uint16_t id) {
  for (const rt::LoadedProgram& p : rt::loaded_programs())
    if (p.subsystem == id) return true;
  return false;
}

// The next identifier: 1, 2, 3 ... until the counter wraps; then the first
// value after the previous one (skipping 0) that no loaded program holds,
// searched over 256 windows of 256 values. 0 when none is free.
uint16_t allocate_identifier() {
  if (!g_wrapped) {
    // 65535 + 1 gives 0, which switches to searching until the next reset, beginning at 1.
    if (++g_counter != 0) return g_counter;
    g_wrapped = true;
  }
  uint16_t candidate = g_counter;
  // 256 x 256 steps visit each 16-bit value once, ending with the previous identifier itself, so
  // that one can be reused too.
  for (int window = 0; window < 256; ++window) {
    for (int i = 0; i < 256; ++i) {
      ++candidate;
      if (candidate == 0) continue;
      if (!in_use(candidate)) return g_counter = candidate;
    }
  }
  return 0;
}

// Ends at the first space or NUL, or at 260 characters, so the length may include trailing
// padding.
std::string subsystem_name(const uint8_t* block) {
  uint16_t length = qx::load_be16(block + 2);
  std::string name;
  for (uint16_t i = 0; i < length && name.size() < kMaxName; ++i) {
    char c = static_cast<char>(block[4 + i]);
    if (c == ' ' || c == '\0') break;
    name.push_back(c);
  }
  return name;
}

int32_t declare(uint8_t* block) {
  std::string name = subsystem_name(block);
  if (name.empty()) return 1;
  rt::FindResult found = rt::find_program(name, rt::kRequestCall);
  if (!found.entry) {
    qx::store_be16(block, 0);
    return 2;
  }
  if (!found.entry->address) {
    qx::store_be16(block, 0);
    return 99;
  }
  rt::LoadedProgram* program = rt::loaded_program_for(found.entry);
  if (program->subsystem != 0) {
    qx::store_be16(block, 0);
    return 4;
  }
  uint16_t id = allocate_identifier();
  if (id == 0) return 3;
  program->subsystem = id;
  qx::store_be16(block, id);
  return 0;
}

int32_t cancel(const uint8_t* block) {
  uint16_t id = qx::load_be16(block);
  if (id == 0) return 1;
  for (bool again = true; again;) {
    again = false;
    for (rt::LoadedProgram& p : rt::loaded_programs()) {
      if (p.subsystem != id) continue;
      // Clearing the identifier before the cancel keeps the restarted scan from matching this
      // program again, so the loop ends. A program that is still active only loses its identifier
      // and is not cancelled.
      p.subsystem = 0;
      if (p.active == 0) {
        rt::cancel_loaded_program(&p);
        again = true;  // the list changed
        break;
      }
    }
  }
  return 0;
}

int32_t leave() {
  if (rt::ActivationRecord* a = rt::current_activation())
    if (a->program) a->program->subsystem = 0;
  return 0;
}

void reset_at_start() { reset_subsystem_identifiers(); }
QX_INITIALISER(reset_at_start, 20);

}  // namespace

void reset_subsystem_identifiers(uint16_t last) {
  g_counter = last;
  g_wrapped = false;
}

uint16_t next_subsystem_identifier() { return allocate_identifier(); }

}  // namespace qx::lib

extern "C" int32_t CBL_SUBSYSTEM(const uint8_t* function, uint8_t* block) {
  switch (*function) {
    case 0:
      return qx::lib::declare(block);
    case 1:
      return qx::lib::cancel(block);
    case 2:
      return qx::lib::leave();
    default:
      qx::rt::raise_error(qx::rt::kErrorSubsystem);
  }
}
