// Builders of images and of TGA and PNG files spelled out field by field,
// for the image tests and the seed generator. Images need an open display.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if __has_include(<zlib.h>)
#include <zlib.h>
#define POLYSNAP_TEST_PNG 1
#endif

#include "raster/surface.h"

namespace image_test {

// Colours are 0xAARRGGBB. Red and blue trade places when the two channels are swapped, so such a
// mistake shows.
inline constexpr uint32_t kRed = 0xFFFF0000u;
inline constexpr uint32_t kBlue = 0xFF0000FFu;

// An "F", 6 x 5, in fg on bg: no flip, mirror or channel swap keeps it.
inline std::vector<uint32_t> f_pixels(uint32_t fg = kRed, uint32_t bg = kBlue) {
  static const char* const rows[5] = {"FFFFF.", "F.....", "FFFF..", "F.....", "F....."};
  std::vector<uint32_t> p;
  for (const char* r : rows)
    for (int x = 0; x < 6; ++x) p.push_back(r[x] == 'F' ? fg : bg);
  return p;
}

// Images are released by the fixture, or by the test itself.
inline Image* make_image32(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  Image* image = image_create(w, h, 0, 32, false);
  ImageInfo info;
  image_info(image, &info);
  // Rows are copied one by one because the image steps by its pitch in bytes, while the vector is
  // packed at w pixels a row. The vector must hold at least w * h pixels.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(info.pixels + y * info.pitch, pixels.data() + static_cast<size_t>(y) * w, 4 * static_cast<size_t>(w));
  return image;
}

// The reverse of make_image: returns the rows packed without pitch padding. P must be as wide as
// one stored pixel, such as uint16_t for 16 bits; the image's depth is not checked against it.
template <typename P>
std::vector<P> pixels_of(const Image* image) {
  ImageInfo info;
  image_info(image, &info);
  std::vector<P> p(static_cast<size_t>(info.width) * info.height);
  for (int32_t y = 0; y < info.height; ++y)
    std::memcpy(p.data() + static_cast<size_t>(y) * info.width, info.pixels + y * info.pitch,
                sizeof(P) * static_cast<size_t>(info.width));
  return p;
}

// make_image32 for other depths. sizeof(P) must equal depth / 8, or the copied rows would not line
// up with the image's.
template <typename P>
Image* make_image(int32_t depth, int32_t w, int32_t h, const std::vector<P>& pixels) {
  Image* image = image_create(w, h, 0, depth, false);
  ImageInfo info;
  image_info(image, &info);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(info.pixels + y * info.pitch, pixels.data() + static_cast<size_t>(y) * w,
                sizeof(P) * static_cast<size_t>(w));
  return image;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces an existing file. Failure is not reported, and the directory must already exist.
inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A TGA file spelled out field by field.
struct TgaFile {
  uint8_t map_type = 0;
  // Type 10 is run-length coded true colour, so by default data has to hold packets rather than
  // plain pixels.
  uint8_t image_type = 10;
  uint16_t map_first = 0;
  uint16_t map_length = 0;
  uint8_t map_bits = 0;
  uint16_t width = 1;
  uint16_t height = 1;
  uint8_t depth = 32;
  // The low four bits give the number of alpha bits, here 8; with the origin bits clear, the first
  // row stored is the bottom one.
  uint8_t descriptor = 8;
  std::vector<uint8_t> id;
  std::vector<uint8_t> map;
  std::vector<uint8_t> data;
  bool footer = true;
};

// Writes the fields as they are, without checking that data or map fits the sizes stated, so a
// test can describe a damaged file. Two-byte fields go low byte first: a width of 300 is stored as
// 2C 01. The id length is taken from id and keeps only its low byte.
inline std::vector<uint8_t> tga_bytes(const TgaFile& f) {
  const uint8_t header[18] = {static_cast<uint8_t>(f.id.size()),
                              f.map_type,
                              f.image_type,
                              static_cast<uint8_t>(f.map_first),
                              static_cast<uint8_t>(f.map_first >> 8),
                              static_cast<uint8_t>(f.map_length),
                              static_cast<uint8_t>(f.map_length >> 8),
                              f.map_bits,
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(f.width),
                              static_cast<uint8_t>(f.width >> 8),
                              static_cast<uint8_t>(f.height),
                              static_cast<uint8_t>(f.height >> 8),
                              f.depth,
                              f.descriptor};
  static const char kSignature[] = "TRUEVISION-XFILE.";  // with its zero byte: 18
  // The full size is reserved here, zero-filled, because append only copies and advances. The
  // footer's 26 bytes are 8 for two offsets and 18 for the signature.
  std::vector<uint8_t> b(18 + f.id.size() + f.map.size() + f.data.size() + (f.footer ? 26 : 0), 0);
  uint8_t* o = b.data();
  auto append = [&](const void* bytes, size_t n) {
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (n != 0) std::memcpy(o, bytes, n);
    o += n;
  };
  append(header, 18);
  append(f.id.data(), f.id.size());
  append(f.map.data(), f.map.size());
  append(f.data.data(), f.data.size());
  if (f.footer) {
    // Leaves both footer offsets at zero, meaning no extension area and no developer directory.
    o += 8;
    append(kSignature, 18);
  }
  return b;
}

// Stored forms of one 32-bit colour.
inline void put32(std::vector<uint8_t>* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void put24(std::vector<uint8_t>* b, uint32_t v) {
  for (int i = 0; i < 3; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// (Where zlib is, which the Windows build has not.)
#if defined(POLYSNAP_TEST_PNG)
// A PNG file chunk by chunk: the signature, IHDR, the given chunks before
// the pixels, one IDAT of `rows` (each already starting with its filter
// byte) and IEND. Every CRC is right unless a test breaks one itself.
struct PngChunk {
  std::string type;
  std::vector<uint8_t> data;
};

inline void put_png_chunk(std::vector<uint8_t>* b, const PngChunk& c) {
  const auto n = static_cast<uint32_t>(c.data.size());
  for (int i = 3; i >= 0; --i) b->push_back(static_cast<uint8_t>(n >> (8 * i)));
  const size_t start = b->size();
  b->insert(b->end(), c.type.begin(), c.type.end());
  b->insert(b->end(), c.data.begin(), c.data.end());
  const auto crc = static_cast<uint32_t>(crc32(0, b->data() + start, static_cast<uInt>(b->size() - start)));
  for (int i = 3; i >= 0; --i) b->push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

inline std::vector<uint8_t> png_bytes(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t colour_type,
                                      const std::vector<uint8_t>& rows, const std::vector<PngChunk>& before = {}) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height})
    for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<uint8_t>(v >> (8 * i)));
  ihdr.insert(ihdr.end(), {bit_depth, colour_type, 0, 0, 0});
  put_png_chunk(&b, {"IHDR", ihdr});
  for (const PngChunk& c : before) put_png_chunk(&b, c);
  uLongf packed = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> idat(packed);
  compress2(idat.data(), &packed, rows.data(), static_cast<uLong>(rows.size()), 9);
  idat.resize(packed);
  put_png_chunk(&b, {"IDAT", idat});
  put_png_chunk(&b, {"IEND", {}});
  return b;
}
#endif

}  // namespace image_test
