// The run-time's internal file routines, which work on OsHandleTable slot
// numbers and are opened by a mode word. The built-in file handlers use
// them. With the "optimized_seeks" setting on, each slot caches its
// position so that a seek to where the file already is costs no OS call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace qx::lib {

// Mode word: the low three bits 0 read (others may read and write),
// 1 write only (exclusive; the file is truncated), 2 read and write
// (shared); kModeCreate creates a missing file (with kModeExclusive:
// fails when it exists); kModeTruncate truncates.
constexpr uint32_t kModeRead = 0;
constexpr uint32_t kModeWrite = 1;
constexpr uint32_t kModeReadWrite = 2;
constexpr uint32_t kModeCreate = 0x100;
constexpr uint32_t kModeExclusive = 0x400;
constexpr uint32_t kModeTruncate = 0x1000;

// The permission argument that gives a created file the read-only attribute.
constexpr uint32_t kPermissionReadOnly = 256;

// Opens `name` by `mode`; on success `*slot` is the new slot (its cached
// position 0 when caching is on), on failure -1 with the OS error returned
// and nothing left open.
platform::OsError mode_open(const std::string& name, uint32_t mode, uint32_t permission,
                            int32_t* slot);

// Reads or writes at the slot's current position; `*count` receives the
// bytes moved. The cached position advances by that count, or is dropped
// on failure.
platform::OsError mode_read(int32_t slot, void* data, size_t size, size_t* count);
platform::OsError mode_write(int32_t slot, const void* data, size_t size, size_t* count);

// Positions the slot at `offset` from the start; no OS call when the cached
// position already equals it.
platform::OsError mode_seek(int32_t slot, uint64_t offset);

// Closes the slot's handle and frees the slot (also on failure).
platform::OsError mode_close(int32_t slot);

}  // namespace qx::lib
