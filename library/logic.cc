/*
 * Five of the six routines hand a lambda to one shared loop that combines source and target bytes
 * in place; NOT has no source and runs its own loop.
 */
#include "library/logic.h"

namespace {

template <typename Op>
int32_t combine(const uint8_t* source, uint8_t* target, uint32_t length, Op op) {
  // The operands are widened to unsigned, and the cast drops the high bits that ~ sets: for EQ,
  // 0x0F and 0x3C give ~0x33, stored as 0xCC.
  for (uint32_t i = 0; i < length; ++i) target[i] = static_cast<uint8_t>(op(source[i], target[i]));
  return 0;
}

}  // namespace

extern "C" int32_t CBL_AND(const uint8_t* s, uint8_t* t, uint32_t n) {
  return combine(s, t, n, [](unsigned a, unsigned b) { return b & a; });
}

extern "C" int32_t CBL_OR(const uint8_t* s, uint8_t* t, uint32_t n) {
  return combine(s, t, n, [](unsigned a, unsigned b) { return b | a; });
}

extern "C" int32_t CBL_XOR(const uint8_t* s, uint8_t* t, uint32_t n) {
  return combine(s, t, n, [](unsigned a, unsigned b) { return b ^ a; });
}

extern "C" int32_t CBL_EQ(const uint8_t* s, uint8_t* t, uint32_t n) {
  return combine(s, t, n, [](unsigned a, unsigned b) { return ~(b ^ a); });
}

extern "C" int32_t CBL_IMP(const uint8_t* s, uint8_t* t, uint32_t n) {
  // Source 0xF0 and target 0x11 give 0x0F | 0x11 = 0x1F.
  return combine(s, t, n, [](unsigned a, unsigned b) { return ~a | b; });
}

extern "C" int32_t CBL_NOT(uint8_t* t, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>(~t[i]);
  return 0;
}
