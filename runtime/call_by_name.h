// CALL by name: from compiled programs (qXfindp, with its call-site cache)
// and from run-time code.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/call_sequence.h"

namespace qx::rt {

struct ProgramTableEntry;

// The record each CALL statement owns: the entry it resolved and the
// length of the name it resolved it for.
struct CallSiteCache {
  ProgramTableEntry* entry = nullptr;
  uint32_t name_length = 0;
};

// qXfindp flags.
constexpr uint32_t kCallChain = 1;         // CHAIN instead of CALL
constexpr uint32_t kCallOnException = 8;   // the CALL handles any failure itself
constexpr uint32_t kCallOnOverflow = 16;   // it handles a lack of memory itself

// Call statuses of a failed call.
constexpr uint8_t kCallStatusNoMemory = 1;
constexpr uint8_t kCallStatusNotFound = 2;
constexpr uint8_t kCallStatusOther = 128;

// The call status an error number sets: 1 for 105, 2 for 173, else 128.
uint8_t call_status_for(int error);

// Calls the program `name` from run-time code: finds it (raising its
// error as a load error when it cannot be found) and returns its value.
int32_t call_program(const std::string& name, int32_t count, void* const* params,
                     const ParameterDescriptions* descriptions = nullptr);

// The same, but a program that cannot be found gives its error number in
// `*error` (0 when it was called) instead of raising it.
int32_t call_program_if_found(const std::string& name, int32_t count, void* const* params,
                              int* error);

// Calls an entry found earlier (find_program_entry) as a CALL by name
// would; the caller makes sure it has not been removed.
int32_t call_found_entry(ProgramTableEntry* entry, int32_t count, void* const* params);

// The program name of a CALL: `length` bytes (up to the NUL when 0), cut at
// the first space or NUL and after 260 characters.
std::string call_name(const char* name, uint32_t length);

}  // namespace qx::rt

extern "C" {
// A compiled CALL by name. When the target is found (through the cache or
// a search) it is called with the parameters and 0 is returned with its
// value in `*returned`. When it is not found, the caller's call status is
// set; with kCallOnException (or kCallOnOverflow for error 105) that status
// is returned so that the program takes its exception path; otherwise the
// error is raised as a load error. A CHAIN (kCallChain) does not return.
int32_t qXfindp(const char* name, uint32_t length, qx::rt::CallSiteCache* cache, uint32_t flags,
                int32_t count, void* const* params,
                const qx::rt::ParameterDescriptions* descriptions, int32_t* returned);
}
