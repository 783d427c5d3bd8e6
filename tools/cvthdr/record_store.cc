/*
 * Wraps virtual files as stores whose offsets and lengths arrive as 4-byte big-endian fields. A
 * handle of 0 means no store: reads and writes then fail.
 */
#include "tools/cvthdr/record_store.h"

#include "library/virtual_file.h"
#include "runtime/big_endian.h"

namespace qx::cvthdr {

bool create_record_store(RecordStore* store) {
  store->handle = 0;
  CBL_OPEN_VFILE(&store->handle, &store->status);
  // Success is judged by the handle, which is why it is cleared before the call.
  return store->handle != 0;
}

bool write_record_store(const RecordStore& store, const uint8_t* offset, const uint8_t* length,
                        const void* buffer) {
  if (store.handle == 0) return false;
  return CBL_WRITE_VFILE(store.handle, load_be32(offset), load_be32(length), buffer) == 0;
}

bool read_record_store(const RecordStore& store, const uint8_t* offset, const uint8_t* length,
                       void* buffer) {
  if (store.handle == 0) return false;
  return CBL_READ_VFILE(store.handle, load_be32(offset), load_be32(length), buffer) == 0;
}

void delete_record_store(RecordStore* store) {
  if (store->handle == 0) return;
  CBL_CLOSE_VFILE(store->handle);
  // Cleared so that a second delete does nothing.
  store->handle = 0;
}

}  // namespace qx::cvthdr
