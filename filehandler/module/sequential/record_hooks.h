// The conversions a record may pass through: CODESET (option byte 95 bit
// 1) and data compression (FCD offset 78), both routines called by name.
#pragma once

#include <cstdint>
#include <vector>

#include "filehandler/module/status.h"

namespace qx::fh::module {

// CODESET on `n` bytes at `record`: direction 0 before a write (the caller
// passes a copy), 1 after a read. A missing CODESET converts nothing.
void codeset(uint8_t direction, uint8_t* record, uint32_t n);

// The most bytes a compression routine may make of `n` bytes: the room
// it is given.
inline uint32_t worst_compressed(uint32_t n) { return n + n / 8 + 16; }

// Compresses (`expand` false) or expands `n` bytes with routine `number`
// into `out` (resized to what the routine produced, at most `room`).
// 9/173 when the routine cannot be called; 9/126 when compressing fails or
// reports more than the room; 9/018 when expanding fails or does.
Status run_compression(uint8_t number, bool expand, const uint8_t* in, uint32_t n,
                       uint32_t room, std::vector<uint8_t>& out);

}  // namespace qx::fh::module
