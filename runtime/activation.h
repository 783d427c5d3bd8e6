// The entries a program calls on entry and return, and ProgramActivation,
// which makes those calls for a C++ program so that unwinding pops the
// activation.
#pragma once

#include <cstdint>

#include "runtime/loaded_programs.h"
#include "runtime/program.h"

namespace qx::rt {

// Binds the parameters and pushes the activation at construction; pops it
// at destruction, also when the frame is unwound (STOP RUN, CHAIN).
class ProgramActivation {
 public:
  ProgramActivation(const ProgramDescriptor& program, int32_t count, void** params);
  ~ProgramActivation();
  ProgramActivation(const ProgramActivation&) = delete;
  ProgramActivation& operator=(const ProgramActivation&) = delete;

  // The address of linkage item `i`: the caller's item, or for a by-value
  // item the first word of its content; null when the caller passed fewer.
  void* item(uint32_t i) const;
  // A by-value item of at most 4 bytes as a number (0 when not passed).
  uint32_t value(uint32_t i) const;
  // The number of parameters the program received.
  int32_t received() const { return record_.received; }
  // The call status that the last failed CALL of this program set.
  uint8_t call_status() const { return record_.call_status; }
  ActivationRecord& record() { return record_; }

 private:
  ActivationRecord record_;
};

}  // namespace qx::rt

extern "C" {
// Binds `count` parameters to the linkage of `program` in `activation`: as
// many items as both sides have, by-value items taking their rounded number
// of words. Registers the program (its record on the loaded list, its
// table entry) at its first entry.
void _qXgtypecheck(qx::rt::ActivationRecord* activation, const qx::rt::ProgramDescriptor* program,
                   int32_t count, void** params);
// Pushes the activation; the program's first activation marks it active.
void _qXgprogchain(qx::rt::ActivationRecord* activation);
// Pops the activation (and any left above it) and clears its active mark.
void _qXgprogunchain(qx::rt::ActivationRecord* activation);
// Non-zero when the return must not go back normally: a cancel is in
// progress, the terminator loop runs, or the activation asks for it.
int32_t _qXgprogcheckexit(const qx::rt::ActivationRecord* activation);
// First entry of a program in an executable of its own: enters that
// executable's static link table into the program table.
void _qXginitdat_dll(const uint8_t* static_link_table);
}
