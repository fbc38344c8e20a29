/*
 * Turns the bytes of a TGA file into a new image. tga_load reads the 18-byte header first, uses it
 * to bound how much of the file to buffer, then hands the buffer to decode_file;
 * tga_load_from_bytes goes there directly. decode_file checks the header, picks a Format, creates
 * the image and passes the pixel data to decode, which selects a row decoder and one of the Load
 * types. The colour map is delivered last, once the pixels have decoded. Both entry points reset
 * tga_status first, and a nullptr result comes with a code set through tga_fail.
 */
#include "image/tga_read.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "image/tga_format.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "raster/display.h"

namespace {

enum class Decoding { rle, raw };

struct Format {
  Decoding decoding;
  uint32_t stored_bytes;  // per pixel in the file
  int32_t depth_bits;  // of the result image
};

// The decoder table, tested in its order; false for anything else.
bool choose_format(uint8_t depth, uint8_t image_type, bool alpha, uint8_t map_entry_bits, Format* f) {
  // The descriptor's alpha bits must agree with the depth: 32-bit files are accepted with them,
  // 24-bit files without, and 16- and 8-bit files either way. A 24-bit file still yields a 32-bit
  // image. The 8-bit case insists on 24- or 32-bit map entries because deliver_colour_map takes
  // three bytes from an entry.
  if (depth == 32 && image_type == kTypeTrueColourRle && alpha) *f = {Decoding::rle, 4, 32};
  else if (depth == 24 && image_type == kTypeTrueColourRle && !alpha) *f = {Decoding::rle, 3, 32};
  else if (depth == 32 && image_type == kTypeTrueColour && alpha) *f = {Decoding::raw, 4, 32};
  else if (depth == 24 && image_type == kTypeTrueColour && !alpha) *f = {Decoding::raw, 3, 32};
  else if (depth == 16 && image_type == kTypeTrueColourRle) *f = {Decoding::rle, 2, 16};
  else if (depth == 16 && image_type == kTypeTrueColour) *f = {Decoding::raw, 2, 16};
  else if (depth == 8 && image_type == kTypeMappedRle && (map_entry_bits == 24 || map_entry_bits == 32))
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
    // The file has no alpha here, so the top byte is set to opaque: stored bytes 10 20 30 (hex)
    // become 0xFF302010.
    return 0xFF000000u | static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
           (static_cast<uint32_t>(s[2]) << 16);
  }
};
// x-5-5-5 in the file becomes 5-6-5 with the low green bit clear.
struct Load555 {
  using Out = uint16_t;
  static constexpr uint32_t kBytes = 2;
  static uint16_t get(const uint8_t* s) {
    const uint32_t v = get_u16(s);
    // Blue stays in the low five bits while green and red move up by one; the mask drops the top
    // bit first. 0x7FFF becomes 0xFFDF, with bit 5, the low green bit, clear.
    return static_cast<uint16_t>((v & 0x1Fu) | ((v & 0x7FE0u) << 1));
  }
};
struct Load16 {
  using Out = uint16_t;
  static constexpr uint32_t kBytes = 2;
  static uint16_t get(const uint8_t* s) { return get_u16(s); }
};
struct Load8 {
  using Out = uint8_t;
  static constexpr uint32_t kBytes = 1;
  static uint8_t get(const uint8_t* s) { return *s; }
};

// Copies of at most a packet: 16-byte pieces, the last one overlapping, so
// short packets cost no library call and no byte loop.
template <typename Out>
inline void fill_packet(Out* dst, uint32_t n, Out v) {
  constexpr uint32_t kPer = 16 / sizeof(Out);
  // The closing copy ends exactly at dst + n, so no pixel past the packet is touched. Six 4-byte
  // pixels take one piece at 0 and another at 2, which rewrites pixels 2 and 3 with the same
  // value. Below one full piece that copy would start before dst, hence the pixel loop.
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

// Same overlap as fill_packet, counted in bytes: 40 bytes are copied at 0, 16 and 24. The final
// piece reads from the matching source position, so the overlapped bytes get the same values
// again.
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
  // Load555 has equal stored and image sizes but rearranges the bits, so it must be kept out of
  // the plain copy. Load24 fails the size test and is converted pixel by pixel too.
  if constexpr (L::kBytes == sizeof(typename L::Out) && !std::is_same_v<L, Load555>) {
    copy_bytes(reinterpret_cast<uint8_t*>(dst), src, static_cast<size_t>(n) * L::kBytes);
  } else {
    for (uint32_t i = 0; i < n; ++i) dst[i] = L::get(src + static_cast<size_t>(i) * L::kBytes);
  }
}

template <typename L>
typename L::Out* image_row(const ImageInfo& info, bool bottom_up, uint32_t y) {
  // File row 0 is the bottom row of a bottom-up image: with height 100 it lands in image row 99.
  // The decoders walk rows in file order and leave the flip to this function.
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
  // At most one of run and raw is nonzero at a time, since a new header is read only while the row
  // has room, which means the carried packet is used up.
  uint32_t run = 0;  // pixels of the current run packet still to write
  uint32_t raw = 0;  // pixels of the current raw packet still to read
  Out run_pixel{};
  for (uint32_t y = 0; y < static_cast<uint32_t>(info.height); ++y) {
    Out* row = image_row<L>(info, bottom_up, y);
    uint32_t x = 0;
    // A packet carried over from the row before.
    if (run != 0) {
      // A carried packet may cover this whole row and more. With width 50, a run of 128 writes 50,
      // 50 and then 28 pixels, and the third row goes on to read a new header at x = 28.
      const uint32_t n = std::min(run, width);
      fill_packet(row, n, run_pixel);
      run -= n;
      x = n;
    } else if (raw != 0) {
      const uint32_t n = std::min(raw, width);
      const size_t bytes = static_cast<size_t>(n) * L::kBytes;
      // pos never exceeds size, so the subtraction cannot wrap; comparing pos + bytes instead
      // could overflow.
      if (size - pos < bytes) return false;
      convert_pixels<L>(row, src + pos, n);
      pos += bytes;
      raw -= n;
      x = n;
    }
    while (x < width) {
      if (pos >= size) return false;
      const uint32_t header = src[pos++];
      // The low seven bits hold the count minus one, so a packet has 1 to 128 pixels and the loop
      // always advances. Header 0x83 is a run of 4, 0x03 a raw packet of 4.
      const uint32_t count = (header & 0x7Fu) + 1;
      const uint32_t n = std::min(count, width - x);
      if (header & 0x80u) {
        if (size - pos < L::kBytes) return false;
        run_pixel = L::get(src + pos);
        pos += L::kBytes;
        fill_packet(row + x, n, run_pixel);
        // The run's pixel has already been read, so the next row needs just the count and
        // run_pixel. A raw packet instead leaves its remaining pixels in the data at pos.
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
  // Dividing avoids an overflowing product. row_bytes is nonzero because decode_file refuses
  // images without pixels before it gets here.
  if (size / row_bytes < static_cast<size_t>(info.height)) return false;
  for (uint32_t y = 0; y < static_cast<uint32_t>(info.height); ++y)
    convert_pixels<L>(image_row<L>(info, bottom_up, y), src + y * row_bytes, width);
  return true;
}

bool decode(const Format& f, const uint8_t* src, size_t size, const ImageInfo& info, bool bottom_up) {
  if (f.decoding == Decoding::raw) {
    // Uncompressed 16-bit pixels are copied unchanged through Load16, whereas run-length ones go
    // through Load555 below.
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

// Needs 18 readable bytes at h. Bytes 8 to 11, the image origin in the TGA layout, are skipped.
TgaHeader parse_header(const uint8_t* h) {
  return {h[0], h[1], h[2], get_u16(h + 3), get_u16(h + 5), h[7], get_u16(h + 12), get_u16(h + 14), h[16], h[17]};
}

// Rounds up to whole bytes, so a 15-bit entry takes 2.
uint32_t map_entry_bytes(const TgaHeader& h) { return (h.map_entry_bits + 7u) / 8u; }

size_t pixel_data_offset(const TgaHeader& h) {
  // The map is skipped for every depth when the header declares one, whether or not its entries
  // are used. No id and 256 entries of 24 bits give 18 + 768 = 786.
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
    // The header may place the map partway into the palette: first index 250 with 10 entries fills
    // 250 to 255 and stops. Entries outside the map keep their former values.
    const uint32_t index = h.map_first + i;
    if (index > 255) break;
    if (palette_out != nullptr) {
      // Entries are stored blue, green, red, and a Palette keeps that order; palette_set is handed
      // them reversed. A fourth byte in 32-bit entries is stepped over.
      std::memcpy(palette_out->data() + 3 * index, entry, 3);
    } else {
      palette_set(static_cast<int>(index), entry[2], entry[1], entry[0]);
    }
  }
}

Image* decode_file(const uint8_t* data, size_t size, Palette* palette_out) {
  if (size < kHeaderBytes) {
    tga_fail(kTgaTruncated);
    return nullptr;
  }
  const TgaHeader h = parse_header(data);
  if (h.width > kMaxPictureSide || h.height > kMaxPictureSide) {
    tga_fail(kTgaTooLarge);
    return nullptr;
  }
  if (h.descriptor & kDescriptorRightToLeft) {
    tga_fail(kTgaXInverted);
    return nullptr;
  }
  const bool bottom_up = (h.descriptor & kDescriptorTopDown) == 0;
  const bool alpha = (h.descriptor & kDescriptorAlphaBits) != 0;
  Format format;
  if (!choose_format(h.depth, h.image_type, alpha, h.map_entry_bits, &format)) {
    tga_fail(kTgaUnsupported);
    return nullptr;
  }
  // Refuse data too short for the image before creating it: raw data needs
  // every pixel, run-length data at least one packet per 128 pixels.
  const size_t offset = pixel_data_offset(h);
  // Widened to 64 bits before multiplying. As an example of the bound below, 300 run-length pixels
  // of 3 bytes need at least 3 packets of 4 bytes, so 12 bytes. Passing it does not prove
  // run-length data complete, so decode_rle still checks as it reads. The offset test also
  // guarantees that the colour map lies inside the data.
  const uint64_t pixels = static_cast<uint64_t>(h.width) * h.height;
  const uint64_t least =
      format.decoding == Decoding::raw ? pixels * format.stored_bytes : (pixels + 127) / 128 * (1 + format.stored_bytes);
  if (offset > size || size - offset < least) {
    tga_fail(kTgaTruncated);
    return nullptr;
  }
  // An empty image is refused here, after the format and length checks, with the same code as a
  // failed creation.
  Image* image = pixels == 0 ? nullptr : image_create(h.width, h.height, 0, format.depth_bits, true);
  if (image == nullptr) {
    tga_fail(kTgaNoImageCreated);
    return nullptr;
  }
  ImageInfo info;
  image_info(image, &info);
  if (!decode(format, data + offset, size - offset, info, bottom_up)) {
    image_destroy(image);
    tga_fail(kTgaTruncated);
    return nullptr;
  }
  // Done after decoding, so a truncated file leaves the caller's palette and the display palette
  // as they were.
  if (h.depth == 8) deliver_colour_map(data, h, palette_out);
  return image;
}

// The most bytes a file of this header can need: its pixel data offset plus
// every pixel in a packet of its own at the widest stored form.
uint64_t useful_file_bytes(const TgaHeader& h) {
  // Five bytes are one packet header plus a 32-bit pixel. A 2 by 2 image without id or map is
  // therefore capped at 18 + 20 = 38 bytes.
  return pixel_data_offset(h) + static_cast<uint64_t>(h.width) * h.height * 5;
}

}  // namespace

Image* tga_load_from_bytes(const uint8_t* data, size_t size, Palette* palette_out) {
  tga_reset_status();
  return decode_file(data, size, palette_out);
}

Image* tga_load(const std::string& file_name, Palette* palette_out) {
  tga_reset_status();
  InputFile file;
  if (!open_input(file_name, file)) {
    // A FIFO, device or directory exists but is no image file.
    tga_fail(path_exists(file_name) ? kTgaReadFailed : kTgaNotFound);
    return nullptr;
  }
  Image* image = nullptr;
  uint8_t head[kHeaderBytes];
  // The sides are checked on this header before the buffer is allocated, because its size is
  // computed from them. decode_file repeats the check for callers who come with bytes in memory.
  const size_t got = read_input(file, 0, head, kHeaderBytes);
  if (got < kHeaderBytes) {
    tga_fail(kTgaTruncated);
  } else if (const TgaHeader h = parse_header(head); h.width > kMaxPictureSide || h.height > kMaxPictureSide) {
    tga_fail(kTgaTooLarge);
  } else {
    // Trailing bytes beyond what any pixel data could need are never read.
    const auto size = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(file.size), useful_file_bytes(h)));
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (buffer == nullptr) {
      tga_fail(kTgaNoBuffer);
    } else if (read_input(file, 0, buffer.get(), size) != size) {
      tga_fail(kTgaReadFailed);
    } else {
      image = decode_file(buffer.get(), size, palette_out);
    }
  }
  return image;
}
