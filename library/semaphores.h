// The per-file semaphore: CBL_SETSEMA and CBL_RELSEMA.
//
// The semaphore is a lock on the region that lock_mode gives (bytes 0 to
// 0x3FFFFFFE under mode 0, the byte 0x7FFFFFFF under modes 1 and 2, nothing
// under other modes) of the byte-stream file's handle. Setting waits without
// time limit while another handle or process holds it.
//
// Both return 0 on success. A failure is recorded as the run-time's file
// error state (27 for a lock violation, 28 otherwise) and returned as an
// extended status, so that a caller never goes on believing it holds a
// semaphore it does not: 9/002 for an invalid handle, 9/068 for a lock
// violation (the handle already holds the semaphore or an overlapping
// record lock; on release: it does not hold the semaphore), 9/nnn of the OS
// error map otherwise.
#pragma once

#include <cstdint>

extern "C" {
int32_t CBL_SETSEMA(const uint8_t* handle);
int32_t CBL_RELSEMA(const uint8_t* handle);
}
