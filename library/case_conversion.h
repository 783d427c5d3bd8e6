// CBL_TOUPPER and CBL_TOLOWER, aware of double-byte characters.
#pragma once

#include <cstdint>

namespace qx::lib {

// Converts `length` bytes of `text` in place: a double-byte character (a
// lead byte as `is_lead` reports it, followed by a trail byte) is skipped
// unchanged; a single byte changes when the code page's case table gives it
// another case (so accented letters too). `to_upper` picks the direction.
void convert_case(uint8_t* text, uint32_t length, bool to_upper, bool (*is_lead)(uint8_t));

}  // namespace qx::lib

extern "C" {
int32_t CBL_TOUPPER(uint8_t* text, uint32_t length);
int32_t CBL_TOLOWER(uint8_t* text, uint32_t length);
// National comparisons are not provided: nothing is compared or changed.
int32_t CBL_CMPNLS(void*, void*, void*, void*, void*);
int32_t CBL_CMPTYP(void*, void*, void*, void*, void*);
}
