#include "runtime/call_sequence.h"

#include <cstring>
#include <vector>

namespace qx::rt {

int32_t generic_call(ProgramEntry entry, int32_t count, void* const* params,
                     const ParameterDescriptions* descriptions) {
  if (count < 0) count = 0;
  if (!descriptions && count < 16) {
    // Every parameter by reference: the list is the addresses as they are.
    void* list[16];
    for (int32_t i = 0; i < count; ++i) list[i] = params[i];
    list[count] = nullptr;
    return entry(count, list);
  }
  std::vector<void*> words;
  words.reserve(static_cast<size_t>(count) + 1);
  for (int32_t i = 0; i < count; ++i) {
    const LinkageItem* d = descriptions && static_cast<uint32_t>(i) < descriptions->count
                               ? &descriptions->items[i]
                               : nullptr;
    if (!d || !(d->flags & kByValue)) {
      words.push_back(params[i]);
      continue;
    }
    uint32_t n = parameter_words(*d);
    size_t first = words.size();
    words.resize(first + n, nullptr);
    if (params[i]) std::memcpy(&words[first], params[i], d->length);
  }
  words.push_back(nullptr);  // a list is never empty, so data() is valid
  return entry(count, words.data());
}

}  // namespace qx::rt
