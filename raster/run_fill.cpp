#include "raster/run_fill.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define POLYSNAP_LIBC_CPU_FEATURES 1
#endif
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

// The C library has already asked the CPU at start-up; asking again costs a
// round of CPUID instructions, which trap to the hypervisor on a virtual machine.
bool cpu_has_avx() {
#if defined(POLYSNAP_LIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX);
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
#endif
}

const bool g_has_avx = cpu_has_avx();
bool g_use_avx = g_has_avx;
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
#else
  std::fill_n(p, n, v);
#endif
}

// Sixteen pixels make one period of the mask, 16, 32 or 64 bytes, blended
// 16 bytes at a time; a last piece shorter than 16 bytes goes pixel by pixel.
template <typename T>
void fill_masked_run(uint8_t* p, size_t n, T v, uint16_t style) {
  typedef uint8_t Bytes16 __attribute__((vector_size(16)));
  constexpr size_t kPeriod = 16;
  constexpr size_t kVectors = sizeof(T);  // per period
  T colour[kPeriod];
  T mask[kPeriod];
  for (size_t j = 0; j < kPeriod; ++j) {
    colour[j] = v;
    mask[j] = ((style >> (15 - j)) & 1u) ? static_cast<T>(~T{0}) : T{0};
  }
  Bytes16 colour_v[kVectors];
  Bytes16 mask_v[kVectors];
  std::memcpy(colour_v, colour, sizeof colour);
  std::memcpy(mask_v, mask, sizeof mask);
  auto blend = [&](uint8_t* at, size_t k) {
    Bytes16 old;
    std::memcpy(&old, at, 16);
    old = (old & ~mask_v[k]) | (colour_v[k] & mask_v[k]);
    std::memcpy(at, &old, 16);
  };
  for (; n >= kPeriod; n -= kPeriod, p += sizeof colour)
    for (size_t k = 0; k < kVectors; ++k) blend(p + 16 * k, k);
  constexpr size_t kPerVector = 16 / sizeof(T);
  size_t j = 0;
  for (; j + kPerVector <= n; j += kPerVector) blend(p + j * sizeof(T), j / kPerVector);
  for (; j < n; ++j)
    if (mask[j] != 0) std::memcpy(p + j * sizeof(T), &v, sizeof(T));
}

}  // namespace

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
