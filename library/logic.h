// The bitwise logic routines: byte by byte over `length` bytes, the result
// in the target. They cannot fail and return 0.
#pragma once

#include <cstdint>

extern "C" {
int32_t CBL_AND(const uint8_t* source, uint8_t* target, uint32_t length);
int32_t CBL_OR(const uint8_t* source, uint8_t* target, uint32_t length);
int32_t CBL_XOR(const uint8_t* source, uint8_t* target, uint32_t length);
int32_t CBL_NOT(uint8_t* target, uint32_t length);
// Equivalence: target = NOT (target XOR source).
int32_t CBL_EQ(const uint8_t* source, uint8_t* target, uint32_t length);
// Implication: target = (NOT source) OR target.
int32_t CBL_IMP(const uint8_t* source, uint8_t* target, uint32_t length);
}
