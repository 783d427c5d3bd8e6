// Operating-system handles and the standard streams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error.h"

namespace platform {

// An operating-system handle: a file, pipe or console. Opaque above this
// layer; its value is only compared and passed back in.
using Handle = uintptr_t;
constexpr Handle kNoHandle = ~static_cast<uintptr_t>(0);

enum class StdStream { kInput = 0, kOutput = 1, kError = 2 };

// The handle of a standard stream as the process inherited it (never
// closed by the run-time). kNoHandle when the stream is not there.
Handle std_handle(StdStream which);

// Writes `size` bytes, continuing after partial writes until every byte is
// written or an error stops it. `*written` (when not null) receives the
// number of bytes written even when an error is returned.
OsError write_all(Handle h, const void* data, size_t size, size_t* written = nullptr);

// Reads at most `size` bytes at the current position. `*got` receives the
// count; 0 with kOk means end of file (or of a pipe whose writer closed).
OsError read_some(Handle h, void* data, size_t size, size_t* got);

// Whether the handle is a terminal or console (as opposed to a file or pipe).
bool is_terminal(Handle h);

}  // namespace platform
