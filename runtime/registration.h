// Registration records: how a module joins start-up and shutdown.
//
// A module declares its initialisers, terminators and configuration
// settings with the macros below. Each expands to a record placed in the
// registration section of the binary; at start-up the run-time scans that
// section and derives the initialisation order, the termination order and
// the table of tunables from the records alone. There is no central list.
//
//   QX_INITIALISER(open_log, 300);       // runs after every lower priority
//   QX_TERMINATOR(close_log, 300);       // runs before every lower priority
//   QX_TUNABLE(lock_mode, "lock_mode", kTunableInteger, 0, 2, 1, 1);
//
// The records have the exact little-endian layouts below; the platform
// layer names the section for the target's binary format.
#pragma once

#include <cstdint>

#include "platform/registration_section.h"

namespace qx::rt {

using InitRoutine = void (*)();

// "QXI\0" (initialiser) or "QXE\0" (terminator).
struct InitRecord {
  char tag[4];
  InitRoutine routine;
  uint32_t priority;
  uint32_t link[2];  // used while sorting by the original design; unused here
};

// "QXC\0": one tunable: its name, where its value lives, its kind and limits.
struct ConfigRecord {
  char tag[4];
  const char* name;
  void* value;
  uint32_t type;
  uint32_t minimum;
  uint32_t maximum;
  uint32_t step;
  uint32_t count;
  uint32_t link;
};

static_assert(sizeof(void*) == 4, "registration records hold 4-byte addresses");
static_assert(sizeof(InitRecord) == 20, "initialiser and terminator records are 20 bytes");
static_assert(sizeof(ConfigRecord) == 36, "configuration records are 36 bytes");

}  // namespace qx::rt

#define QX_REG_CONCAT2(a, b) a##b
#define QX_REG_CONCAT(a, b) QX_REG_CONCAT2(a, b)
#define QX_REG_ATTRIBUTES __attribute__((section(QX_REGISTRATION_SECTION), used, aligned(4)))

#define QX_INITIALISER(routine, priority)                                        \
  QX_REG_ATTRIBUTES static const ::qx::rt::InitRecord QX_REG_CONCAT(qx_init_, __LINE__) = { \
      {'Q', 'X', 'I', '\0'}, (routine), (priority), {0, 0}}

#define QX_TERMINATOR(routine, priority)                                         \
  QX_REG_ATTRIBUTES static const ::qx::rt::InitRecord QX_REG_CONCAT(qx_term_, __LINE__) = { \
      {'Q', 'X', 'E', '\0'}, (routine), (priority), {0, 0}}

#define QX_TUNABLE(storage, name, type, minimum, maximum, step, count)                   \
  QX_REG_ATTRIBUTES static const ::qx::rt::ConfigRecord QX_REG_CONCAT(qx_tunable_, __LINE__) = { \
      {'Q', 'X', 'C', '\0'}, (name), &(storage), (type), (minimum), (maximum), (step), (count), 0}
