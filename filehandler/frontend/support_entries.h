// Services the run-time offers the file handler, found by name. Two-byte
// results are unsigned big-endian.
#pragma once

#include <cstdint>
#include <string>

namespace qx::fh {

// "CBL_DATA_COMPRESS_%03d" for a system routine (n below 128), else
// "USRDC%03d".
std::string compression_routine_name(uint32_t n);

// COBEXTFHBUF as read at start-up: the buffer size asked for the built-in
// record-sequential files, 0 when unset.
uint32_t extfh_buffer_size();

// Whether qX_fh_set_id_stat converts 9/nnn statuses (off unless turned on).
void set_status_conversion(bool on);
bool status_conversion();

}  // namespace qx::fh

extern "C" {
int32_t qX_GETIXBLKSZ(uint8_t* result);
int32_t qX_GETLOCKMODE(uint8_t* result);
int32_t qX_GETRETRY(uint8_t* result);
int32_t qX_GETSKIPONLOCK(uint8_t* result);
// -1 no such tunable; 79 type mismatch; 0 with the value (4 bytes big-endian
// for numbers and flags; text copied and space-filled, full length returned).
int32_t qX_getrtsconf(const char* name, const uint8_t* type, uint8_t* length, uint8_t* value);
int32_t qX_fh_set_id_stat(uint8_t* status);
int32_t qX_fh_set_fe_stat(uint32_t state);
int32_t cob_COYIELD();
// Calls the compression routine numbered by the 3-byte big-endian `number`
// by name with the five arguments; its result, or the error of a routine
// that cannot be found (raised as a load error).
int32_t qX_DCOMPRESS(const uint8_t* number, void* a, void* b, void* c, void* d, void* e);
// Passes a request for file format 10 to the program "CSTFH".
int32_t qX_CSTFH(const uint8_t* op, void* fcd);
// The volume prompt of multiple-unit files: extended status.
int32_t qX_MRPROMPT(char* file_name, const uint8_t* volume, const uint8_t* open_mode,
                    void* unused, uint8_t* capacity);
}
