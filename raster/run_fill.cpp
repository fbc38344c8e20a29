#include "raster/run_fill.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>

#include "platform/system.h"
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

// n pixels of v from p. Every row starts on a 16-byte boundary, so after a
// short head the body is aligned vector stores: 32 bytes wide where the CPU
// has AVX, else 16. Plain std::fill_n stays far behind memset at -O2.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define POLYSNAP_VECTOR_FILL 1

template <typename T>
void fill_run_sse2(T* p, size_t n, T v) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  constexpr size_t kLane = 16 / sizeof(T);
  for (; n > 0 && (reinterpret_cast<uintptr_t>(p) & 15) != 0; --n) *p++ = v;
  const __m128i w = sizeof(T) == 4 ? _mm_set1_epi32(static_cast<int>(v)) : _mm_set1_epi16(static_cast<short>(v));
  auto* q = reinterpret_cast<__m128i*>(p);
  size_t blocks = n / kLane;
  for (; blocks >= 4; blocks -= 4, q += 4) {
    _mm_store_si128(q, w);
    _mm_store_si128(q + 1, w);
    _mm_store_si128(q + 2, w);
    _mm_store_si128(q + 3, w);
  }
  for (; blocks > 0; --blocks) _mm_store_si128(q++, w);
  p = reinterpret_cast<T*>(q);
  for (n %= kLane; n > 0; --n) *p++ = v;
}

template <typename T>
__attribute__((target("avx"))) void fill_run_avx(T* p, size_t n, T v) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  constexpr size_t kLane = 32 / sizeof(T);
  for (; n > 0 && (reinterpret_cast<uintptr_t>(p) & 31) != 0; --n) *p++ = v;
  __m256i w;
  if constexpr (sizeof(T) == 4) {
    w = _mm256_set1_epi32(static_cast<int>(v));
  } else {
    w = _mm256_set1_epi16(static_cast<short>(v));
  }
  auto* q = reinterpret_cast<__m256i*>(p);
  size_t blocks = n / kLane;
  for (; blocks >= 4; blocks -= 4, q += 4) {
    _mm256_store_si256(q, w);
    _mm256_store_si256(q + 1, w);
    _mm256_store_si256(q + 2, w);
    _mm256_store_si256(q + 3, w);
  }
  for (; blocks > 0; --blocks) _mm256_store_si256(q++, w);
  p = reinterpret_cast<T*>(q);
  for (n %= kLane; n > 0; --n) *p++ = v;
}

const bool g_has_avx = cpu_has_avx();
bool g_use_avx = g_has_avx;
#elif defined(__wasm_simd128__)
#define POLYSNAP_WASM_FILL 1

// WebAssembly stores at most 16 bytes at once. A run of a vector and more
// is all vector stores: the first and the last unaligned, so the last ends
// on the run's last pixel, and aligned ones between. Stores overlap where
// the run is not a whole number of vectors, which a fill may do; the
// compiler's own loop of the same stores spent more on its counts.
template <typename T>
void fill_run_wasm(T* p, size_t n, T v) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  constexpr size_t kLane = 16 / sizeof(T);
  if (n < kLane) {
    if (sizeof(T) == 4 && n >= 2) {
      // Two 8-byte stores, overlapping for three pixels.
      const uint64_t pair = v * 0x100000001ull;
      std::memcpy(p, &pair, 8);
      std::memcpy(p + n - 2, &pair, 8);
      return;
    }
    for (; n > 0; --n) *p++ = v;
    return;
  }
  const uint32_t word = sizeof(T) == 4 ? v : static_cast<uint32_t>(v) * 0x10001u;
  const v128_t w = wasm_i32x4_splat(static_cast<int32_t>(word));
  auto* at = reinterpret_cast<uint8_t*>(p);
  uint8_t* const last = at + (n - kLane) * sizeof(T);
  wasm_v128_store(at, w);
  at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(at) + 16) & ~uintptr_t{15});
  for (; at + 48 < last; at += 64) {
    wasm_v128_store(at, w);
    wasm_v128_store(at + 16, w);
    wasm_v128_store(at + 32, w);
    wasm_v128_store(at + 48, w);
  }
  for (; at < last; at += 16) wasm_v128_store(at, w);
  wasm_v128_store(last, w);
}
#endif

template <typename T>
void fill_run(T* p, size_t n, T v) {
#if defined(POLYSNAP_VECTOR_FILL)
  if (n < 16) {
    for (; n > 0; --n) *p++ = v;
  } else if (g_use_avx) {
    fill_run_avx(p, n, v);
  } else {
    fill_run_sse2(p, n, v);
  }
#elif defined(POLYSNAP_WASM_FILL)
  fill_run_wasm(p, n, v);
#else
  std::fill_n(p, n, v);
#endif
}

// 16 bytes as lanes of one pixel each.
template <typename T>
struct LanesOf;
template <>
struct LanesOf<uint8_t> {
  typedef uint8_t type __attribute__((vector_size(16)));
};
template <>
struct LanesOf<uint16_t> {
  typedef uint16_t type __attribute__((vector_size(16)));
};
template <>
struct LanesOf<uint32_t> {
  typedef uint32_t type __attribute__((vector_size(16)));
};
template <typename T>
using Lanes = typename LanesOf<T>::type;
using Bytes16 = Lanes<uint8_t>;

// Pixel j of a mask period is painted when bit 15 - j is set: the bit of
// each pixel, as lanes of T.
template <typename T>
struct PixelBits {
  T bit[16];
};
template <typename T>
constexpr PixelBits<T> pixel_bits() {
  PixelBits<T> b{};
  for (int j = 0; j < 16; ++j) b.bit[j] = static_cast<T>(sizeof(T) == 1 ? 0x80u >> (j % 8) : 0x8000u >> j);
  return b;
}

// Vector k of a mask period as all-ones or all-zero pixels, built in
// registers: a mask written to memory and read back whole stalls the store.
template <typename T>
Bytes16 mask_vector(uint16_t style, size_t k) {
  static constexpr PixelBits<T> kBits = pixel_bits<T>();
  constexpr size_t kPerVector = 16 / sizeof(T);
  Lanes<T> bits;
  std::memcpy(&bits, kBits.bit + k * kPerVector, 16);
  Lanes<T> s;
  if constexpr (sizeof(T) == 1) {
    // Pixels 0 to 7 test the high byte, 8 to 15 the low one.
    const Lanes<T> first_half = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    s = ((Lanes<T>{} + static_cast<T>(style >> 8)) & first_half) |
        ((Lanes<T>{} + static_cast<T>(style)) & ~first_half);
  } else {
    s = Lanes<T>{} + static_cast<T>(style);
  }
  return reinterpret_cast<Bytes16>((s & bits) != 0);
}

// Sixteen pixels make one period of the mask, 16, 32 or 64 bytes, blended
// 16 bytes at a time; a last piece shorter than 16 bytes goes pixel by pixel.
template <typename T>
void fill_masked_run(uint8_t* p, size_t n, T v, uint16_t style) {
  constexpr size_t kPeriod = 16;
  constexpr size_t kVectors = sizeof(T);  // per period
  constexpr size_t kPerVector = 16 / sizeof(T);
  const Bytes16 colour = reinterpret_cast<Bytes16>(Lanes<T>{} + v);
  Bytes16 mask[kVectors];
  for (size_t k = 0; k < kVectors; ++k) mask[k] = mask_vector<T>(style, k);
  auto blend = [&](uint8_t* at, size_t k) {
    Bytes16 old;
    std::memcpy(&old, at, 16);
    old = (old & ~mask[k]) | (colour & mask[k]);
    std::memcpy(at, &old, 16);
  };
  for (; n >= kPeriod; n -= kPeriod, p += kPeriod * sizeof(T))
    for (size_t k = 0; k < kVectors; ++k) blend(p + 16 * k, k);
  size_t j = 0;
  for (; j + kPerVector <= n; j += kPerVector) blend(p + j * sizeof(T), j / kPerVector);
  for (; j < n; ++j)
    if ((style >> (15 - j)) & 1u) std::memcpy(p + j * sizeof(T), &v, sizeof(T));
}

}  // namespace

#if defined(POLYSNAP_WASM_FILL)
// The web build links whole-program: a span's fill goes into its caller.
__attribute__((always_inline))
#endif
void fill_pixels(uint8_t* p, size_t n, uint32_t bpp, uint32_t value) {
  if (bpp == 4) {
    fill_run(reinterpret_cast<uint32_t*>(p), n, value);
  } else if (bpp == 2) {
    fill_run(reinterpret_cast<uint16_t*>(p), n, static_cast<uint16_t>(value));
  } else {
    std::memset(p, static_cast<int>(value & 0xFFu), n);
  }
}

void fill_masked_pixels(uint8_t* p, size_t n, uint32_t bpp, uint32_t value, uint16_t style) {
  if (bpp == 4) {
    fill_masked_run(p, n, value, style);
  } else if (bpp == 2) {
    fill_masked_run(p, n, static_cast<uint16_t>(value), style);
  } else {
    fill_masked_run(p, n, static_cast<uint8_t>(value), style);
  }
}

void allow_wide_fill(bool allow) {
#if defined(POLYSNAP_VECTOR_FILL)
  g_use_avx = allow && g_has_avx;
#else
  (void)allow;
#endif
}
