// Record stores: growable byte stores addressed by offset (virtual files),
// which keep the macro bodies and the declaration work store.
#pragma once

#include <cstdint>

#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

// Creates an empty store; true when a handle was given out.
bool create_record_store(RecordStore* store);
// Keeps `length` (4 bytes, big-endian) bytes of `buffer` at `offset` (4
// bytes, big-endian); the store grows as needed. True on success.
bool write_record_store(const RecordStore& store, const uint8_t* offset, const uint8_t* length,
                        const void* buffer);
// Reads back bytes written earlier at `offset`. True on success.
bool read_record_store(const RecordStore& store, const uint8_t* offset, const uint8_t* length,
                       void* buffer);
// Deletes the store (nothing happens for one never created).
void delete_record_store(RecordStore* store);

}  // namespace qx::cvthdr
