// The text of a line-sequential record, looked at four bytes at a time:
// where the next control byte or space is, and the record as it goes into
// the file (null insertion, tab compression).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__i386__)
#include <emmintrin.h>
#define QX_LS_SSE2 1
#endif

namespace qx::fh::ls {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the byte masks below find the first byte at the lowest bits");

// A mask with the high bit set in each byte of `x` that is below 0x20 (and
// maybe in bytes above the first such byte: only the lowest mark counts).
inline uint32_t control_bytes(uint32_t x) { return (x - 0x20202020u) & ~x & 0x80808080u; }
// The same for bytes that are spaces.
inline uint32_t space_bytes(uint32_t x) {
  uint32_t y = x ^ 0x20202020u;
  return (y - 0x01010101u) & ~y & 0x80808080u;
}
inline size_t first_marked(uint32_t mask) { return static_cast<size_t>(__builtin_ctz(mask)) / 8; }

inline uint32_t load4(const uint8_t* p) {
  uint32_t x;
  std::memcpy(&x, p, 4);
  return x;
}

// How many bytes from `p` on, up to `n`, are not below 0x20, four at a
// time.
inline size_t plain_span_words(const uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint32_t a = control_bytes(load4(p + i)), b = control_bytes(load4(p + i + 4));
    if (a) return i + first_marked(a);
    if (b) return i + 4 + first_marked(b);
  }
  for (; i + 4 <= n; i += 4)
    if (uint32_t m = control_bytes(load4(p + i))) return i + first_marked(m);
  while (i < n && p[i] >= 0x20) ++i;
  return i;
}

// Fills `n` bytes, fewer than 16, with spaces.
inline void fill_spaces_below_16(uint8_t* p, size_t n) {
  static const uint8_t kSpaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (size_t piece : {size_t{8}, size_t{4}, size_t{2}, size_t{1}}) {
    if (n & piece) {
      std::memcpy(p, kSpaces, piece);
      p += piece;
    }
  }
}

#ifdef QX_LS_SSE2
// The same sixteen bytes at a time, on a processor that has SSE2.
__attribute__((target("sse2"))) inline size_t plain_span_sse2(const uint8_t* p, size_t n) {
  const __m128i space = _mm_set1_epi8(0x20);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // A byte is plain when max(byte, 0x20) is the byte itself.
    int plain = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, space), v));
    if (plain != 0xFFFF) return i + static_cast<size_t>(__builtin_ctz(~plain & 0xFFFF));
  }
  return i + plain_span_words(p + i, n - i);
}

// copy_plain() sixteen bytes at a time.
__attribute__((target("sse2"))) inline size_t copy_plain_sse2(const uint8_t* p, size_t n,
                                                                uint8_t* area, size_t capacity) {
  const __m128i space = _mm_set1_epi8(0x20);
  size_t limit = n < capacity ? n : capacity;
  size_t i = 0, span;
  for (;; i += 16) {
    if (i + 16 > limit) {
      span = i + plain_span_words(p + i, (n < capacity + 1 ? n : capacity + 1) - i);
      size_t copied = (span < limit ? span : limit) - i;
      std::memcpy(area + i, p + i, copied);
      i += copied;
      break;
    }
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    int plain = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, space), v));
    // The whole sixteen go into the area; the bytes after a control byte
    // become spaces below.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(area + i), v);
    if (plain != 0xFFFF) {
      span = i + static_cast<size_t>(__builtin_ctz(~plain & 0xFFFF));
      i = span;
      break;
    }
  }
  for (; i + 16 <= capacity; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(area + i), space);
  fill_spaces_below_16(area + i, capacity - i);
  return span;
}

inline const bool g_have_sse2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2") != 0;
}();
inline bool have_sse2() { return g_have_sse2; }
#endif

// Copies the bytes from `p` on (`n` of them there) into `area` until the
// first byte below 0x20 or until `capacity` bytes are copied, and fills the
// rest of the area with spaces. Returns how many bytes from `p` on are not
// below 0x20, looking at no more than capacity + 1 of them.
inline size_t copy_plain(const uint8_t* p, size_t n, uint8_t* area, size_t capacity);

// How many bytes from `p` on, up to `n`, are not below 0x20.
inline size_t plain_span(const uint8_t* p, size_t n) {
#ifdef QX_LS_SSE2
  if (have_sse2()) return plain_span_sse2(p, n);
#endif
  return plain_span_words(p, n);
}

inline size_t copy_plain(const uint8_t* p, size_t n, uint8_t* area, size_t capacity) {
#ifdef QX_LS_SSE2
  if (have_sse2()) return copy_plain_sse2(p, n, area, capacity);
#endif
  size_t span = plain_span_words(p, n < capacity + 1 ? n : capacity + 1);
  size_t copied = span < capacity ? span : capacity;
  std::memcpy(area, p, copied);
  std::memset(area + copied, ' ', capacity - copied);
  return span;
}

// The first byte at `i` or later, below `n`, that is a control byte (when
// `controls`) or a space (when `spaces`); `n` when there is none.
inline size_t next_special(const uint8_t* p, size_t i, size_t n, bool controls, bool spaces) {
  for (; i + 4 <= n; i += 4) {
    uint32_t x = load4(p + i);
    uint32_t m = (controls ? control_bytes(x) : 0) | (spaces ? space_bytes(x) : 0);
    if (m) return i + first_marked(m);
  }
  for (; i < n; ++i)
    if ((controls && p[i] < 0x20) || (spaces && p[i] == ' ')) return i;
  return n;
}

// The length of `text` without its trailing spaces.
inline size_t without_trailing_spaces(const uint8_t* text, size_t n) {
  while (n >= 4 && load4(text + n - 4) == 0x20202020u) n -= 4;
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

// The record's text as it goes into the file, handed to `put(bytes, n)` in
// pieces: with null insertion every byte below 0x20 is preceded by 0x00;
// with tab compression a space that starts a run reaching a tab stop (every
// 8 columns), with the rest of that run, becomes one 0x09 (a single space
// before a stop stays).
template <typename Put>
void encode_text(const uint8_t* text, size_t n, bool nulls, bool tabs, Put&& put) {
  static const uint8_t kNull = 0x00, kTab = 0x09;
  size_t run = 0;  // the first byte not yet handed on
  size_t i = 0;
  while ((i = next_special(text, i, n, nulls, tabs)) < n) {
    if (tabs && text[i] == ' ') {
      size_t stop = (i / 8 + 1) * 8, end = i;
      while (end < n && end < stop && text[end] == ' ') ++end;
      if (end == stop && end - i >= 2) {
        put(text + run, i - run);
        put(&kTab, 1);
        run = end;
      }
      i = end;
      continue;
    }
    put(text + run, i - run);
    put(&kNull, 1);
    run = i++;  // the control byte itself starts the next piece
  }
  put(text + run, n - run);
}

}  // namespace qx::fh::ls
