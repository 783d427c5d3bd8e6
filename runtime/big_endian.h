// Loads and stores of the big-endian numbers that COBOL programs see
// (FCD fields, parameter blocks, file headers, index nodes).
#pragma once

#include <cstdint>

namespace qx {

// The bytes are read one at a time, so `p` needs no alignment and the host's byte order does not
// matter: 12 34 (hex) gives 0x1234.
inline uint16_t load_be16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

inline uint32_t load_be32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  // Each byte is widened to 32 bits unsigned before its shift; as a plain int, a first byte of
  // 0x80 or more shifted by 24 would reach the sign bit.
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

inline uint64_t load_be64(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return (static_cast<uint64_t>(load_be32(b)) << 32) | load_be32(b + 4);
}

inline void store_be16(void* p, uint16_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v >> 8);
  b[1] = static_cast<uint8_t>(v);
}

inline void store_be32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v >> 24);
  b[1] = static_cast<uint8_t>(v >> 16);
  b[2] = static_cast<uint8_t>(v >> 8);
  b[3] = static_cast<uint8_t>(v);
}

inline void store_be64(void* p, uint64_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  // High word first, the order load_be64 reads back.
  store_be32(b, static_cast<uint32_t>(v >> 32));
  store_be32(b + 4, static_cast<uint32_t>(v));
}

}  // namespace qx
