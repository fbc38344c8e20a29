#include "image/tga.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <type_traits>

#include "platform/output_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TgaStatus tga_status;

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint32_t kMaxSide = 8192;
constexpr uint8_t kFooter[26] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

void reset_status() {
  tga_status.code = kTgaOk;
  tga_status.message.clear();
}

void fail(int16_t code, const char* message) {
  tga_status.code = code;
  tga_status.message = message;
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// ---------------------------------------------------------------- encoding

// The widest row a file can hold; one bit per pixel of it fits on the stack.
constexpr uint32_t kMaxRow = 65535;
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

// ----------------------------------------------------------------- writing

void write_image(const std::string& file_name, const uint8_t (&header)[kHeaderBytes],
                 std::span<const uint8_t> colour_map, const ImageInfo& info, uint32_t stored_bytes) {
  OutputFile out;
  if (!open_output(file_name, out)) {
    fail(kTgaCreateFailed, "Failed to create image file");
    return;
  }
  const uint32_t width = static_cast<uint32_t>(info.width);
  const auto bpp = static_cast<uint32_t>(info.bytes_per_pixel);
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[tga_row_capacity(width, stored_bytes)]);
  bool ok = row != nullptr && write_output(out, header, kHeaderBytes) &&
            write_output(out, colour_map.data(), colour_map.size());
  for (int32_t y = info.height - 1; y >= 0 && ok; --y) {
    const uint8_t* pixels = info.pixels + static_cast<size_t>(y) * static_cast<size_t>(info.pitch);
    ok = write_output(out, row.get(), tga_encode_row(pixels, width, bpp, stored_bytes, row.get()));
  }
  ok = ok && write_output(out, kFooter, sizeof kFooter);
  if (!ok) {
    abandon_output(out);
  } else {
    ok = finish_output(out);
  }
  if (!ok) fail(kTgaWriteFailed, "Failed to write image file");
}

// Header of a writer: all zero but size and the fields given.
void base_header(uint8_t (&h)[kHeaderBytes], const ImageInfo& info, uint8_t image_type, uint8_t depth,
                 uint8_t descriptor) {
  std::memset(h, 0, kHeaderBytes);
  h[2] = image_type;
  put16(h + 12, static_cast<uint32_t>(info.width));
  put16(h + 14, static_cast<uint32_t>(info.height));
  h[16] = depth;
  h[17] = descriptor;
}

// Checks shared by the writers; false when the status already tells why.
bool writable_image(const Image* image, int32_t bytes_per_pixel, const char* wrong_depth, ImageInfo* info) {
  reset_status();
  if (image == nullptr) {
    fail(kTgaNoImage, "No image in buffer");
    return false;
  }
  image_info(image, info);
  if (info->bytes_per_pixel != bytes_per_pixel) {
    fail(kTgaWrongDepth, wrong_depth);
    return false;
  }
  if (static_cast<uint32_t>(info->width) > kMaxRow || static_cast<uint32_t>(info->height) > kMaxRow) {
    fail(kTgaTooWide, "Image is too large for a TGA file");
    return false;
  }
  return true;
}

bool any_translucent(const ImageInfo& info) {
  for (int32_t y = 0; y < info.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(info.pixels + static_cast<size_t>(y) * info.pitch);
    uint32_t all = 0xFFFFFFFFu;
    for (int32_t x = 0; x < info.width; ++x) all &= row[x];
    if ((all >> 24) != 0xFF) return true;
  }
  return false;
}

// ----------------------------------------------------------------- reading

enum class Decoding { rle, raw };

struct Format {
  Decoding decoding;
  uint32_t stored_bytes;  // per pixel in the file
  int32_t depth_bits;  // of the result image
};

// The decoder table, tested in its order; false for anything else.
bool choose_format(uint8_t depth, uint8_t image_type, bool alpha, uint8_t map_entry_bits, Format* f) {
  if (depth == 32 && image_type == 10 && alpha) *f = {Decoding::rle, 4, 32};
  else if (depth == 24 && image_type == 10 && !alpha) *f = {Decoding::rle, 3, 32};
  else if (depth == 32 && image_type == 2 && alpha) *f = {Decoding::raw, 4, 32};
  else if (depth == 24 && image_type == 2 && !alpha) *f = {Decoding::raw, 3, 32};
  else if (depth == 16 && image_type == 10) *f = {Decoding::rle, 2, 16};
  else if (depth == 16 && image_type == 2) *f = {Decoding::raw, 2, 16};
  else if (depth == 8 && image_type == 9 && (map_entry_bits == 24 || map_entry_bits == 32))
    *f = {Decoding::rle, 1, 8};
  else return false;
  return true;
}

// Stored pixel to image pixel, per stored form.
struct Load32 {
  using Out = uint32_t;
  static constexpr uint32_t kBytes = 4;
  static uint32_t get(const uint8_t* s) {
    uint32_t v;
    std::memcpy(&v, s, 4);
    return v;
  }
};
struct Load24 {
  using Out = uint32_t;
  static constexpr uint32_t kBytes = 3;
  static uint32_t get(const uint8_t* s) {
    return 0xFF000000u | static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
           (static_cast<uint32_t>(s[2]) << 16);
  }
};
// x-5-5-5 in the file becomes 5-6-5 with the low green bit clear.
struct Load555 {
  using Out = uint16_t;
  static constexpr uint32_t kBytes = 2;
  static uint16_t get(const uint8_t* s) {
    const uint32_t v = get16(s);
    return static_cast<uint16_t>((v & 0x1Fu) | ((v & 0x7FE0u) << 1));
  }
};
struct Load16 {
  using Out = uint16_t;
  static constexpr uint32_t kBytes = 2;
  static uint16_t get(const uint8_t* s) { return get16(s); }
};
struct Load8 {
  using Out = uint8_t;
  static constexpr uint32_t kBytes = 1;
  static uint8_t get(const uint8_t* s) { return *s; }
};

// Copies of at most a packet: 16-byte pieces, the last one overlapping, so
// short packets cost no library call and no byte loop.
template <typename Out>
inline void fill_pixels(Out* dst, uint32_t n, Out v) {
  constexpr uint32_t kPer = 16 / sizeof(Out);
  if (n >= kPer) {
    Out pattern[kPer];
    std::fill_n(pattern, kPer, v);
    uint32_t i = 0;
    for (; i + kPer <= n; i += kPer) std::memcpy(dst + i, pattern, 16);
    std::memcpy(dst + n - kPer, pattern, 16);
  } else {
    for (uint32_t i = 0; i < n; ++i) dst[i] = v;
  }
}

inline void copy_bytes(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n >= 16) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(dst + i, src + i, 16);
    std::memcpy(dst + n - 16, src + n - 16, 16);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

template <typename L>
void convert_pixels(typename L::Out* dst, const uint8_t* src, uint32_t n) {
  if constexpr (L::kBytes == sizeof(typename L::Out) && !std::is_same_v<L, Load555>) {
    copy_bytes(reinterpret_cast<uint8_t*>(dst), src, static_cast<size_t>(n) * L::kBytes);
  } else {
    for (uint32_t i = 0; i < n; ++i) dst[i] = L::get(src + static_cast<size_t>(i) * L::kBytes);
  }
}

template <typename L>
typename L::Out* image_row(const ImageInfo& info, bool bottom_up, uint32_t y) {
  const uint32_t row = bottom_up ? static_cast<uint32_t>(info.height) - 1 - y : y;
  return reinterpret_cast<typename L::Out*>(info.pixels + static_cast<size_t>(row) * info.pitch);
}

// Run-length packets, whose counts carry on from one row to the next. False
// when the data ends before the image is full.
template <typename L>
bool decode_rle(const uint8_t* src, size_t size, const ImageInfo& info, bool bottom_up) {
  using Out = typename L::Out;
  const auto width = static_cast<uint32_t>(info.width);
  size_t pos = 0;
  uint32_t run = 0;  // pixels of the current run packet still to write
  uint32_t raw = 0;  // pixels of the current raw packet still to read
  Out run_pixel{};
  for (uint32_t y = 0; y < static_cast<uint32_t>(info.height); ++y) {
    Out* row = image_row<L>(info, bottom_up, y);
    uint32_t x = 0;
    // A packet carried over from the row before.
    if (run != 0) {
      const uint32_t n = std::min(run, width);
      fill_pixels(row, n, run_pixel);
      run -= n;
      x = n;
    } else if (raw != 0) {
      const uint32_t n = std::min(raw, width);
      const size_t bytes = static_cast<size_t>(n) * L::kBytes;
      if (size - pos < bytes) return false;
      convert_pixels<L>(row, src + pos, n);
      pos += bytes;
      raw -= n;
      x = n;
    }
    while (x < width) {
      if (pos >= size) return false;
      const uint32_t header = src[pos++];
      const uint32_t count = (header & 0x7Fu) + 1;
      const uint32_t n = std::min(count, width - x);
      if (header & 0x80u) {
        if (size - pos < L::kBytes) return false;
        run_pixel = L::get(src + pos);
        pos += L::kBytes;
        fill_pixels(row + x, n, run_pixel);
        run = count - n;
      } else {
        const size_t bytes = static_cast<size_t>(n) * L::kBytes;
        if (size - pos < bytes) return false;
        convert_pixels<L>(row + x, src + pos, n);
        pos += bytes;
        raw = count - n;
      }
      x += n;
    }
  }
  return true;
}

template <typename L>
bool decode_raw(const uint8_t* src, size_t size, const ImageInfo& info, bool bottom_up) {
  const auto width = static_cast<uint32_t>(info.width);
  const size_t row_bytes = static_cast<size_t>(width) * L::kBytes;
  if (size / row_bytes < static_cast<size_t>(info.height)) return false;
  for (uint32_t y = 0; y < static_cast<uint32_t>(info.height); ++y)
    convert_pixels<L>(image_row<L>(info, bottom_up, y), src + y * row_bytes, width);
  return true;
}

bool decode(const Format& f, const uint8_t* src, size_t size, const ImageInfo& info, bool bottom_up) {
  if (f.decoding == Decoding::raw) {
    if (f.stored_bytes == 4) return decode_raw<Load32>(src, size, info, bottom_up);
    if (f.stored_bytes == 3) return decode_raw<Load24>(src, size, info, bottom_up);
    return decode_raw<Load16>(src, size, info, bottom_up);
  }
  switch (f.stored_bytes) {
    case 4: return decode_rle<Load32>(src, size, info, bottom_up);
    case 3: return decode_rle<Load24>(src, size, info, bottom_up);
    case 2: return decode_rle<Load555>(src, size, info, bottom_up);
    default: return decode_rle<Load8>(src, size, info, bottom_up);
  }
}

struct TgaHeader {
  uint8_t id_length;
  uint8_t map_type;
  uint8_t image_type;
  uint16_t map_first;
  uint16_t map_length;
  uint8_t map_entry_bits;
  uint16_t width;
  uint16_t height;
  uint8_t depth;
  uint8_t descriptor;
};

TgaHeader parse_header(const uint8_t* h) {
  return {h[0], h[1], h[2], get16(h + 3), get16(h + 5), h[7], get16(h + 12), get16(h + 14), h[16], h[17]};
}

uint32_t map_entry_bytes(const TgaHeader& h) { return (h.map_entry_bits + 7u) / 8u; }

size_t pixel_data_offset(const TgaHeader& h) {
  size_t offset = kHeaderBytes + h.id_length;
  if (h.map_type != 0) offset += static_cast<size_t>(h.map_length) * map_entry_bytes(h);
  return offset;
}

// Entries beyond index 255 have no place in a palette and are dropped.
void deliver_colour_map(const uint8_t* data, const TgaHeader& h, Palette* palette_out) {
  if (h.map_type == 0) return;  // the map fields describe nothing
  const uint32_t step = map_entry_bytes(h);
  const uint8_t* entry = data + kHeaderBytes + h.id_length;
  for (uint32_t i = 0; i < h.map_length; ++i, entry += step) {
    const uint32_t index = h.map_first + i;
    if (index > 255) break;
    if (palette_out != nullptr) {
      std::memcpy(palette_out->data() + 3 * index, entry, 3);
    } else {
      palette_set(static_cast<int>(index), entry[2], entry[1], entry[0]);
    }
  }
}

Image* decode_file(const uint8_t* data, size_t size, Palette* palette_out) {
  if (size < kHeaderBytes) {
    fail(kTgaTruncated, "Image file is truncated");
    return nullptr;
  }
  const TgaHeader h = parse_header(data);
  if (h.width > kMaxSide || h.height > kMaxSide) {
    fail(kTgaTooLarge, "Image is too large");
    return nullptr;
  }
  if (h.descriptor & 0x10u) {
    fail(kTgaXInverted, "Format not supported: X axis is inverted");
    return nullptr;
  }
  const bool bottom_up = (h.descriptor & 0x20u) == 0;
  const bool alpha = (h.descriptor & 0x0Fu) != 0;
  Format format;
  if (!choose_format(h.depth, h.image_type, alpha, h.map_entry_bits, &format)) {
    fail(kTgaUnsupported, "Unsupported format");
    return nullptr;
  }
  // Refuse data too short for the image before creating it: raw data needs
  // every pixel, run-length data at least one packet per 128 pixels.
  const size_t offset = pixel_data_offset(h);
  const uint64_t pixels = static_cast<uint64_t>(h.width) * h.height;
  const uint64_t least =
      format.decoding == Decoding::raw ? pixels * format.stored_bytes : (pixels + 127) / 128 * (1 + format.stored_bytes);
  if (offset > size || size - offset < least) {
    fail(kTgaTruncated, "Image file is truncated");
    return nullptr;
  }
  Image* image = pixels == 0 ? nullptr : image_create(h.width, h.height, 0, format.depth_bits, true);
  if (image == nullptr) {
    fail(kTgaNoImageCreated, "Could not create image");
    return nullptr;
  }
  ImageInfo info;
  image_info(image, &info);
  if (!decode(format, data + offset, size - offset, info, bottom_up)) {
    image_destroy(image);
    fail(kTgaTruncated, "Image file is truncated");
    return nullptr;
  }
  if (h.depth == 8) deliver_colour_map(data, h, palette_out);
  return image;
}

// The most bytes a file of this header can need: its pixel data offset plus
// every pixel in a packet of its own at the widest stored form.
uint64_t useful_file_bytes(const TgaHeader& h) {
  return pixel_data_offset(h) + static_cast<uint64_t>(h.width) * h.height * 5;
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

void tga_save32(const std::string& file_name, const Image* image) {
  ImageInfo info;
  if (!writable_image(image, 4, "Not a 32bit image. Unsupported", &info)) return;
  const bool alpha = any_translucent(info);
  uint8_t header[kHeaderBytes];
  base_header(header, info, 10, alpha ? 32 : 24, alpha ? 8 : 0);
  write_image(file_name, header, {}, info, alpha ? 4 : 3);
}

void tga_save(const std::string& file_name, const Image* image) { tga_save32(file_name, image); }

void tga_save16(const std::string& file_name, const Image* image) {
  ImageInfo info;
  if (!writable_image(image, 2, "Not a 16bit image. Unsupported", &info)) return;
  uint8_t header[kHeaderBytes];
  base_header(header, info, 10, 16, 0);
  write_image(file_name, header, {}, info, 2);
}

void tga_save8(const std::string& file_name, const Image* image, std::span<const uint8_t> palette) {
  ImageInfo info;
  if (!writable_image(image, 1, "Not a 8bit image. Unsupported", &info)) return;
  Palette display;
  std::span<const uint8_t> map;
  if (palette.empty()) {
    for (int i = 0; i < 256; ++i) palette_get(i, &display[3 * i + 2], &display[3 * i + 1], &display[3 * i]);
    map = display;
  } else {
    map = palette.first(std::min<size_t>(palette.size() / 3, 65535) * 3);
  }
  uint8_t header[kHeaderBytes];
  base_header(header, info, 9, 8, 0);
  header[1] = 1;
  put16(header + 5, static_cast<uint32_t>(map.size() / 3));
  header[7] = 24;
  write_image(file_name, header, map, info, 1);
}

Image* tga_load_from_bytes(const uint8_t* data, size_t size, Palette* palette_out) {
  reset_status();
  return decode_file(data, size, palette_out);
}

Image* tga_load(const std::string& file_name, Palette* palette_out) {
  reset_status();
  std::error_code ec;
  std::FILE* f = std::fopen(file_name.c_str(), "rb");
  if (f == nullptr) {
    if (std::filesystem::exists(file_name, ec)) {
      fail(kTgaReadFailed, "Failed to read image file");
    } else {
      fail(kTgaNotFound, "File not found");
    }
    return nullptr;
  }
  uint8_t head[kHeaderBytes];
  const size_t got = std::fread(head, 1, kHeaderBytes, f);
  long file_size = -1;
  if (std::ferror(f) == 0 && std::fseek(f, 0, SEEK_END) == 0) file_size = std::ftell(f);
  if (file_size < 0 || std::fseek(f, static_cast<long>(got), SEEK_SET) != 0) {
    std::fclose(f);
    fail(kTgaReadFailed, "Failed to read image file");
    return nullptr;
  }
  if (got < kHeaderBytes) {
    std::fclose(f);
    fail(kTgaTruncated, "Image file is truncated");
    return nullptr;
  }
  const TgaHeader h = parse_header(head);
  if (h.width > kMaxSide || h.height > kMaxSide) {
    std::fclose(f);
    fail(kTgaTooLarge, "Image is too large");
    return nullptr;
  }
  // Trailing bytes beyond what any pixel data could need are never read.
  const auto size = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(file_size), useful_file_bytes(h)));
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
  if (buffer == nullptr) {
    std::fclose(f);
    fail(kTgaNoBuffer, "Could not allocate a buffer to decompress image");
    return nullptr;
  }
  std::memcpy(buffer.get(), head, kHeaderBytes);
  const size_t rest = size - kHeaderBytes;
  const bool read_ok = std::fread(buffer.get() + kHeaderBytes, 1, rest, f) == rest;
  std::fclose(f);
  if (!read_ok) {
    fail(kTgaReadFailed, "Failed to read image file");
    return nullptr;
  }
  return decode_file(buffer.get(), size, palette_out);
}
