/*
 * Converts images between 8, 16 and 32 bits per pixel, matches colours to a palette, builds a
 * fixed palette and makes a reduced picture. The converters share one path: check the source
 * depth, create an image of the same size, then fill it row by row. Each result is a new image for
 * the caller to destroy, and nullptr means the source was missing or unsuitable, or creation
 * failed. Palettes hold blue, green, red triples.
 */
#include "image/convert.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Above any distance of two colours (3 x 255): where every search starts.
constexpr int16_t kBeyondAnyDistance = 800;
// The colour of the pixels shrink_8x leaves out, whatever their alpha.
constexpr uint32_t kKeyColour = kMaskColour32 & 0xFFFFFFu;

// Source of the expected depth, with its header read; false for anything else.
bool source_info(const Image* source, int32_t bytes_per_pixel, ImageInfo* info) {
  if (source == nullptr || image_info(source, info) != 0) return false;
  return info->bytes_per_pixel == bytes_per_pixel;
}

template <typename P>
const P* row_of(const ImageInfo& info, int32_t y) {
  // The pitch counts bytes, so the row offset is added before the cast to the pixel type.
  return reinterpret_cast<const P*>(info.pixels + static_cast<size_t>(y) * static_cast<size_t>(info.pitch));
}

template <typename P>
P* row_of_mut(const ImageInfo& info, int32_t y) {
  return reinterpret_cast<P*>(info.pixels + static_cast<size_t>(y) * static_cast<size_t>(info.pitch));
}

// A new image the size of `src` and its header, or nullptr.
Image* create_like(const ImageInfo& src, uint32_t fill, int32_t depth_bits, ImageInfo* out) {
  Image* image = image_create(src.width, src.height, fill, depth_bits, false);
  if (image != nullptr) image_info(image, out);
  return image;
}

// The palette as three planes of 16-bit values, so the 256 distances of a
// colour are computed side by side.
struct PalettePlanes {
  // The 16-byte alignment is required by the aligned loads in nearest_by_planes.
  alignas(16) int16_t blue[256];
  alignas(16) int16_t green[256];
  alignas(16) int16_t red[256];
};

// The same entry as the plain scan: the smallest distance, then the first
// index holding it.
uint8_t nearest_by_planes(const PalettePlanes& planes, int16_t blue, int16_t green, int16_t red) {
#if defined(__SSE2__)
  const __m128i vb = _mm_set1_epi16(blue);
  const __m128i vg = _mm_set1_epi16(green);
  const __m128i vr = _mm_set1_epi16(red);
  const __m128i zero = _mm_setzero_si128();
  auto distance = [&](const int16_t* plane, __m128i v, int c) {
    const __m128i d = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(plane + 8 * c)), v);
    // The larger of d and -d is the absolute difference; 16-bit lanes hold it and the sum of
    // three, at most 765.
    return _mm_max_epi16(d, _mm_sub_epi16(zero, d));
  };
  __m128i d[32];
  // Starting above 765 means best always ends as a distance that really occurs, which the search
  // loop below relies on to stop.
  __m128i best = _mm_set1_epi16(kBeyondAnyDistance);
  for (int c = 0; c < 32; ++c) {
    d[c] = _mm_add_epi16(_mm_add_epi16(distance(planes.blue, vb, c), distance(planes.green, vg, c)),
                         distance(planes.red, vr, c));
    best = _mm_min_epi16(best, d[c]);
  }
  // Folds eight lanes into one: halves are compared, then pairs, then neighbours, until lane 0
  // holds the minimum, which is then spread to all lanes for the comparison.
  best = _mm_min_epi16(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)));
  best = _mm_min_epi16(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
  best = _mm_min_epi16(best, _mm_shufflelo_epi16(best, _MM_SHUFFLE(2, 3, 0, 1)));
  best = _mm_set1_epi16(static_cast<int16_t>(_mm_cvtsi128_si32(best)));
  for (int c = 0;; ++c) {
    // The mask has two bits per lane. A first match in lane 3 of block 2 has its lowest set bit at
    // 6, so the index is 8 * 2 + 6 / 2 = 19.
    const int m = _mm_movemask_epi8(_mm_cmpeq_epi16(d[c], best));
    if (m != 0) return static_cast<uint8_t>(8 * c + std::countr_zero(static_cast<unsigned>(m)) / 2);
  }
#else
  int16_t distance[256];
  int16_t best = kBeyondAnyDistance;
  for (int k = 0; k < 256; ++k) {
    distance[k] = static_cast<int16_t>(std::abs(planes.blue[k] - blue) + std::abs(planes.green[k] - green) +
                                       std::abs(planes.red[k] - red));
    best = distance[k] < best ? distance[k] : best;
  }
  int k = 0;
  while (distance[k] != best) ++k;
  return static_cast<uint8_t>(k);
#endif
}

// Colours already matched, keyed by their 24 bits; a memo of the scan, so its
// answers are the scan's.
struct NearestCache {
  static constexpr int kBits = 12;
  // The extra bit tells a stored black, 0x1000000, from an empty slot, 0.
  uint32_t key[1 << kBits];  // colour | 1 << 24 once filled
  uint8_t index[1 << kBits];
};

}  // namespace

uint8_t nearest_palette_entry(const Palette& palette, uint8_t blue, uint8_t green, uint8_t red) {
  int best_distance = kBeyondAnyDistance;
  int best = 0;
  for (int k = 0; k < 256; ++k) {
    const int d = std::abs(palette[3 * k] - blue) + std::abs(palette[3 * k + 1] - green) +
                  std::abs(palette[3 * k + 2] - red);
    // The strict comparison keeps the lowest index among equal distances; nearest_by_planes must
    // give the same answer.
    if (d < best_distance) {
      best_distance = d;
      best = k;
    }
  }
  return static_cast<uint8_t>(best);
}

Image* image_16_to_32(const Image* source) {
  ImageInfo src;
  ImageInfo dst;
  if (!source_info(source, 2, &src)) return nullptr;
  Image* result = create_like(src, 0xFF000000u, 32, &dst);
  if (result == nullptr) return nullptr;
  for (int32_t y = 0; y < src.height; ++y) {
    const uint16_t* in = row_of<uint16_t>(src, y);
    uint32_t* out = row_of_mut<uint32_t>(dst, y);
    for (int32_t x = 0; x < src.width; ++x) {
      const uint32_t v = in[x];
      // The freed low bits stay zero, so 0xFFFF becomes 0xFFF8FCF8 and not full white.
      // image_32_to_16 shifts the same bits back, so 16 to 32 to 16 bits loses nothing.
      out[x] = 0xFF000000u | ((((v >> 11) & 0x1Fu) << 3) << 16) | ((((v >> 5) & 0x3Fu) << 2) << 8) |
               ((v & 0x1Fu) << 3);
    }
  }
  return result;
}

Image* image_32_to_16(const Image* source) {
  ImageInfo src;
  ImageInfo dst;
  if (!source_info(source, 4, &src)) return nullptr;
  Image* result = create_like(src, 0xFF000000u, 16, &dst);
  if (result == nullptr) return nullptr;
  for (int32_t y = 0; y < src.height; ++y) {
    const uint32_t* in = row_of<uint32_t>(src, y);
    uint16_t* out = row_of_mut<uint16_t>(dst, y);
    for (int32_t x = 0; x < src.width; ++x) {
      const uint32_t blue = in[x] & 0xFFu;
      const uint32_t green = (in[x] >> 8) & 0xFFu;
      const uint32_t red = (in[x] >> 16) & 0xFFu;
      // Truncates to 5, 6 and 5 bits and drops alpha: a red of 255 becomes 31, stored as 0xF800.
      out[x] = static_cast<uint16_t>((blue >> 3) | ((green >> 2) << 5) | ((red >> 3) << 11));
    }
  }
  return result;
}

Image* image_8_to_32(const Image* source, const Palette& palette) {
  ImageInfo src;
  ImageInfo dst;
  if (!source_info(source, 1, &src)) return nullptr;
  Image* result = create_like(src, 0xFF000000u, 32, &dst);
  if (result == nullptr) return nullptr;
  // Packing the palette once leaves a single lookup per pixel; 256 entries cover each value a byte
  // can take.
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i)
    colour[i] = 0xFF000000u | (static_cast<uint32_t>(palette[3 * i + 2]) << 16) |
                (static_cast<uint32_t>(palette[3 * i + 1]) << 8) | palette[3 * i];
  for (int32_t y = 0; y < src.height; ++y) {
    const uint8_t* in = row_of<uint8_t>(src, y);
    uint32_t* out = row_of_mut<uint32_t>(dst, y);
    for (int32_t x = 0; x < src.width; ++x) out[x] = colour[in[x]];
  }
  return result;
}

// Alpha plays no part in the match. The palette is split into planes once, and repeated colours
// are answered from the cache.
Image* image_32_to_8(const Image* source, const Palette& palette) {
  ImageInfo src;
  ImageInfo dst;
  if (!source_info(source, 4, &src)) return nullptr;
  Image* result = create_like(src, 0, 8, &dst);
  if (result == nullptr) return nullptr;
  PalettePlanes planes;
  for (int k = 0; k < 256; ++k) {
    planes.blue[k] = palette[3 * k];
    planes.green[k] = palette[3 * k + 1];
    planes.red[k] = palette[3 * k + 2];
  }
  NearestCache cache;
  // Clearing the keys is enough, since an index is read only after its key matches. The cache
  // lives for one call, so it cannot outlast its palette.
  std::memset(cache.key, 0, sizeof cache.key);
  for (int32_t y = 0; y < src.height; ++y) {
    const uint32_t* in = row_of<uint32_t>(src, y);
    uint8_t* out = row_of_mut<uint8_t>(dst, y);
    for (int32_t x = 0; x < src.width; ++x) {
      const uint32_t colour = in[x] & 0xFFFFFFu;
      // The wrapping product's top 12 bits pick one of 4096 slots. Colours sharing a slot replace
      // each other, which costs a new search but never a wrong index, because the full colour is
      // compared.
      const uint32_t slot = (colour * 0x9E3779B1u) >> (32 - NearestCache::kBits);
      if (cache.key[slot] != (colour | 1u << 24)) {
        cache.key[slot] = colour | 1u << 24;
        cache.index[slot] = nearest_by_planes(planes, static_cast<int16_t>(colour & 0xFFu),
                                                static_cast<int16_t>((colour >> 8) & 0xFFu),
                                                static_cast<int16_t>(colour >> 16));
      }
      out[x] = cache.index[slot];
    }
  }
  return result;
}

// Entry 64 * b + 8 * g + r holds 4 blue, 8 green and 8 red levels, 768 bytes in total. For b = 1,
// g = 2, r = 7, entry 87 is blue 85, green 73, red 255.
Palette build_level_palette() {
  Palette palette;
  int i = 0;
  for (int b = 0; b < 4; ++b) {
    for (int g = 0; g < 8; ++g) {
      for (int r = 0; r < 8; ++r) {
        palette[i++] = static_cast<uint8_t>(85 * b);
        // Seven steps of 36.4 make 254.8, which rounds to 255, so the top level reaches full
        // intensity.
        palette[i++] = static_cast<uint8_t>(std::nearbyint(g * 36.4));
        palette[i++] = static_cast<uint8_t>(std::nearbyint(r * 36.4));
      }
    }
  }
  return palette;
}

Image* shrink_8x(const Image* source) {
  ImageInfo src;
  // 60 by 40 blocks of 8 pixels need 480 by 320; a larger source contributes just its top left
  // part of that size.
  if (!source_info(source, 4, &src) || src.width < 480 || src.height < 320) return nullptr;
  Image* result = image_create(60, 40, 0, 0, true);
  if (result == nullptr) return nullptr;
  for (int w = 0; w < 40; ++w) {
    for (int c = 0; c < 60; ++c) {
      uint32_t red = 0;
      uint32_t green = 0;
      uint32_t blue = 0;
      uint32_t transparent = 0;
      for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
          const uint32_t v = read_pixel(source, static_cast<float>(8 * c + i), static_cast<float>(8 * w + j));
          // Alpha is masked off first, so a key-coloured pixel is left out whatever its alpha.
          if ((v & 0xFFFFFFu) == kKeyColour) {
            ++transparent;
          } else {
            red += (v >> 16) & 0xFFu;
            green += (v >> 8) & 0xFFu;
            blue += v & 0xFFu;
          }
        }
      }
      // Each left-out pixel takes 4 off the alpha, so 63 of them leave 3. All 64 need their own
      // case: 255 - 256 would wrap around and come out opaque.
      const uint32_t alpha = transparent == 64 ? 0 : 255 - 4 * transparent;
      // The sums are divided by 64 even when pixels were left out, so colour fades along with
      // alpha: 32 pixels of red 200 and 32 left out give red 100 and alpha 127.
      set_pixel(result, static_cast<float>(c), static_cast<float>(w),
                (alpha << 24) | ((red >> 6) << 16) | ((green >> 6) << 8) | (blue >> 6));
    }
  }
  return result;
}
