// The generic call sequence: how the run-time transfers control to an
// entry with a list of parameters.
#pragma once

#include <cstdint>

#include "runtime/program.h"

namespace qx::rt {

// A parameter-description block: the count, then per parameter its length
// and flags (kByValue).
struct ParameterDescriptions {
  uint32_t count;
  const LinkageItem* items;
};

// Calls `entry` with `count` parameters. Without `descriptions` (or for a
// parameter it does not mark by value) `params[i]` is passed as the
// address it is; a by-value parameter is passed by the content at
// `params[i]`, in (length - 1) / 4 + 1 words. The callee receives `count`.
// Returns the callee's 32-bit return value.
int32_t generic_call(ProgramEntry entry, int32_t count, void* const* params,
                     const ParameterDescriptions* descriptions = nullptr);

}  // namespace qx::rt
