/*
 * Turns a program name into a program-table entry and transfers control to its address with the
 * caller's parameters. A compiled CALL comes in through qXfindp, which trims the name, tries the
 * call site's cache and otherwise searches; run-time code searches each time or hands over an
 * entry it already holds. A failed search ends as a status in the caller's activation, an error
 * number or a raised load error, depending on the route.
 */
#include "runtime/call_by_name.h"

#include "runtime/chain.h"
#include "runtime/loaded_libraries.h"
#include "runtime/loaded_programs.h"
#include "runtime/program_name.h"
#include "runtime/program_table.h"
#include "runtime/resolvers.h"
#include "runtime/rt_error.h"
#include "runtime/run_unit.h"

namespace qx::rt {

namespace {

constexpr size_t kMaxCallName = 260;

int32_t enter(ProgramTableEntry* entry, int32_t count, void* const* params,
              const ParameterDescriptions* descriptions) {
  loaded_program_for(entry);
  return generic_call(reinterpret_cast<ProgramEntry>(entry->address), count, params, descriptions);
}

// Whether the cached entry was made for `text`: its name is one of the
// forms a search for `text` looks for.
bool cached_for(const ProgramTableEntry* entry, const std::string& text) {
  // The length test in qXfindp lets a CALL through a variable pass from PROGA to PROGB, both five
  // characters; comparing the names here is what sends it to a new search.
  std::string key = upper_name(entry->name);
  for (const std::string& form : lookup_forms(text))
    if (upper_name(form) == key) return true;
  for (const std::string& form : entry_point_forms(text))
    if (upper_name(form) == key) return true;
  return false;
}

}  // namespace

uint8_t call_status_for(int error) {
  if (error == kErrorNoMemory) return kCallStatusNoMemory;
  if (error == kErrorProgramNotFound) return kCallStatusNotFound;
  return kCallStatusOther;
}

std::string call_name(const char* name, uint32_t length) {
  std::string out;
  if (!name) return out;
  // With length 0 only a NUL, a space or the size limit ends the loop; a name that begins with a
  // space comes out empty.
  for (uint32_t i = 0; (length == 0 || i < length) && out.size() < kMaxCallName; ++i) {
    if (name[i] == '\0' || name[i] == ' ') break;
    out.push_back(name[i]);
  }
  return out;
}

int32_t call_program(const std::string& name, int32_t count, void* const* params,
                     const ParameterDescriptions* descriptions) {
  FindResult found = find_program(name, kRequestCall);
  if (!found.entry) raise_load_error(found.error, found.name.c_str());
  return enter(found.entry, count, params, descriptions);
}

int32_t call_found_entry(ProgramTableEntry* entry, int32_t count, void* const* params) {
  return enter(entry, count, params, nullptr);
}

int32_t call_program_if_found(const std::string& name, int32_t count, void* const* params,
                              int* error) {
  FindResult found = find_program(name, kRequestCall);
  *error = found.entry ? 0 : found.error;
  // A program that was not found also gives 0 here, so only `*error` tells the two cases apart.
  return found.entry ? enter(found.entry, count, params, nullptr) : 0;
}

}  // namespace qx::rt

using namespace qx::rt;

extern "C" int32_t qXfindp(const char* name, uint32_t length, CallSiteCache* cache, uint32_t flags,
                           int32_t count, void* const* params,
                           const ParameterDescriptions* descriptions, int32_t* returned) {
  ensure_initialised();
  std::string text = call_name(name, length);
  uint32_t name_length = static_cast<uint32_t>(text.size());
  ProgramTableEntry* entry = nullptr;
  // The removed flag is read through the cached pointer, so an entry must stay allocated after its
  // removal.
  if (cache && cache->entry && !cache->entry->removed && cache->name_length == name_length &&
      cached_for(cache->entry, text))
    entry = cache->entry;
  if (!entry) {
    FindResult found = find_program(text, kRequestCall);
    if (!found.entry) {
      uint8_t status = call_status_for(found.error);
      if (ActivationRecord* caller = current_activation()) caller->call_status = status;
      // The statuses are all non-zero, so a handled failure cannot be taken for the 0 of a
      // completed call. With only kCallOnOverflow set, error 173 is still raised.
      if ((flags & kCallOnException) || ((flags & kCallOnOverflow) && found.error == kErrorNoMemory))
        return status;
      raise_load_error(found.error, found.name.c_str());
    }
    entry = found.entry;
    if (cache) {
      cache->entry = entry;
      cache->name_length = name_length;
    }
  }
  if (flags & kCallChain) chain_to(entry, count, params, descriptions);
  int32_t value = enter(entry, count, params, descriptions);
  if (returned) *returned = value;
  return 0;
}
