#include "image/tga_encode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/tga_format.h"

namespace {

// One bit per pixel of the widest row fits on the stack.
constexpr uint32_t kRowWords = (kMaxRow + 63) / 64;

// Bit i of the row's words: pixel i equals pixel i + 1 (never for the last).
template <typename P>
void equal_neighbours(const P* p, uint32_t width, uint64_t* words) {
  const uint32_t count = (width + 63) / 64;
  uint32_t w = 0;
#if defined(__SSE2__)
  if constexpr (sizeof(P) == 4) {
    auto pairs4 = [&](uint32_t at) {
      return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 1)));
    };
    auto pairs16 = [&](uint32_t at) {
      const __m128i lo = _mm_packs_epi32(pairs4(at), pairs4(at + 4));
      const __m128i hi = _mm_packs_epi32(pairs4(at + 8), pairs4(at + 12));
      return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi))));
    };
    // Whole words whose pixel 64 still lies in the row.
    for (; 64 * w + 64 < width; ++w) {
      const uint32_t at = 64 * w;
      words[w] = pairs16(at) | pairs16(at + 16) << 16 | pairs16(at + 32) << 32 | pairs16(at + 48) << 48;
    }
    if (w < count) {
      // The last word: as far as pixel i + 16 (then i + 4) lies in the row.
      const uint32_t first = 64 * w;
      uint64_t acc = 0;
      uint32_t i = first;
      for (; i + 16 < width; i += 16) acc |= pairs16(i) << (i - first);
      for (; i + 4 < width; i += 4)
        acc |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(pairs4(i)))) << (i - first);
      for (; i + 1 < width; ++i) acc |= static_cast<uint64_t>(p[i] == p[i + 1]) << (i - first);
      words[w] = acc;
      return;
    }
  }
#endif
  for (; w < count; ++w) {
    const uint32_t first = 64 * w;
    const uint32_t stop = std::min(width - 1, first + 64);
    uint64_t acc = 0;
    for (uint32_t i = first; i < stop; ++i) acc |= static_cast<uint64_t>(p[i] == p[i + 1]) << (i - first);
    words[w] = acc;
  }
}

template <typename P, uint32_t kStored>
inline uint8_t* put_pixel(uint8_t* o, P v) {
  if constexpr (kStored == 3) {
    std::memcpy(o, &v, 4);  // the fourth byte is overwritten or lies in the slack
  } else {
    std::memcpy(o, &v, kStored);
  }
  return o + kStored;
}

template <typename P, uint32_t kStored>
inline uint8_t* put_raw(uint8_t* o, const P* p, uint32_t from, uint32_t n) {
  *o++ = static_cast<uint8_t>(n - 1);
  if constexpr (kStored == sizeof(P)) {
    // Short copies in 16-byte pieces; a library call costs more than they do.
    const uint8_t* src = reinterpret_cast<const uint8_t*>(p + from);
    const size_t bytes = static_cast<size_t>(n) * kStored;
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) std::memcpy(o + i, src + i, 16);
    for (; i < bytes; i += kStored) std::memcpy(o + i, src + i, kStored);
    return o + bytes;
  } else {
    for (uint32_t i = from; i < from + n; ++i) o = put_pixel<P, kStored>(o, p[i]);
    return o;
  }
}

// Packets, one pixel at a time: a run opens on two equal neighbours and ends
// at the first pixel unlike its successor or after 128; a raw packet ends
// where such a pair begins or after 128. Without the limit the row falls into
// maximal stretches, which begin where the neighbour bits step from 0 to 1
// and right after a run's last pixel; they are found a word of bits at a time.
// The limit only cuts stretches into 128-pixel packets, except that a run
// cut with one pixel left leaves that pixel to open the next raw packet.
template <typename P, uint32_t kStored>
size_t encode_row(const P* p, uint32_t width, uint8_t* out) {
  if (width == 0) return 0;
  uint64_t words[kRowWords + 1];
  words[0] = 0;
  equal_neighbours(p, width, words);
  uint8_t* o = out;
  bool pending = false;  // a run's one leftover pixel, just before `start`
  auto stretch = [&](uint32_t start, uint32_t end, bool run) {
    uint32_t n = end - start;
    if (run) {
      if (pending) o = put_raw<P, kStored>(o, p, start - 1, 1);
      pending = false;
      const P v = p[start];
      for (; n > 128; n -= 128) {
        *o++ = 0xFF;
        o = put_pixel<P, kStored>(o, v);
      }
      if (n >= 2) {
        *o++ = static_cast<uint8_t>(127 + n);
        o = put_pixel<P, kStored>(o, v);
      } else {
        pending = n == 1;
      }
    } else {
      if (pending) --start, ++n;
      pending = false;
      for (; n > 128; n -= 128, start += 128) o = put_raw<P, kStored>(o, p, start, 128);
      o = put_raw<P, kStored>(o, p, start, n);
    }
  };
  const uint32_t count = (width + 63) / 64;
  uint32_t start = 0;
  bool start_runs = words[0] & 1u;
  uint64_t before = 0;  // the previous word
  for (uint32_t w = 0; w < count; ++w) {
    const uint64_t b = words[w];
    const uint64_t b1 = (b << 1) | (before >> 63);  // bit i: pixel i - 1 equals pixel i
    const uint64_t b2 = (b << 2) | (before >> 62);
    uint64_t starts = ~b1 & (b | b2);
    if (w == 0) starts &= ~uint64_t{1};
    if (w == count - 1 && (width & 63) != 0) starts &= (uint64_t{1} << (width & 63)) - 1;
    while (starts != 0) {
      const uint32_t bit = static_cast<uint32_t>(std::countr_zero(starts));
      starts &= starts - 1;
      stretch(start, 64 * w + bit, start_runs);
      start = 64 * w + bit;
      start_runs = (b >> bit) & 1u;
    }
    before = b;
  }
  stretch(start, width, start_runs);
  if (pending) o = put_raw<P, kStored>(o, p, width - 1, 1);
  return static_cast<size_t>(o - out);
}

}  // namespace

size_t tga_row_capacity(uint32_t width, uint32_t stored_bytes) {
  return static_cast<size_t>(width) * (stored_bytes + 1) + 4;
}

size_t tga_encode_row(const uint8_t* row, uint32_t width, uint32_t image_bytes, uint32_t stored_bytes,
                      uint8_t* out) {
  if (width == 0 || width > kMaxRow) return 0;
  if (image_bytes == 4) {
    const auto* p = reinterpret_cast<const uint32_t*>(row);
    return stored_bytes == 3 ? encode_row<uint32_t, 3>(p, width, out) : encode_row<uint32_t, 4>(p, width, out);
  }
  if (image_bytes == 2) return encode_row<uint16_t, 2>(reinterpret_cast<const uint16_t*>(row), width, out);
  return encode_row<uint8_t, 1>(row, width, out);
}
