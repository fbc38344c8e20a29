/*
 * Writes 8-, 16- and 32-bit images as run-length TGA files. A tga_save function has writable_image
 * reset the status and check the image, fills a header with base_header, and passes both to
 * write_image. That sends header, colour map, encoded rows and footer through one OutputFile,
 * which is finished on success and abandoned on failure. Nothing is returned; the outcome is left
 * in tga_status.
 */
#include "image/tga_write.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "image/tga_encode.h"
#include "image/tga_format.h"
#include "platform/output_file.h"
#include "raster/display.h"

namespace {

constexpr uint8_t kFooter[26] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

// A row as the file stores its pixels, in `scratch`, which holds a row of the
// image; null where the image's own bytes are what the file stores.
using RowForm = const uint8_t* (*)(const uint8_t* pixels, uint32_t width, uint8_t* scratch);

void write_image(const std::string& file_name, const uint8_t (&header)[kHeaderBytes],
                 std::span<const uint8_t> colour_map, const ImageInfo& info, uint32_t stored_bytes,
                 NameOrigin origin = NameOrigin::typed, RowForm form = nullptr) {
  OutputFile out;
  if (!open_output(file_name, out, origin)) {
    tga_fail(kTgaCreateFailed);
    // Must follow tga_fail, which clears refusal.
    tga_status.refusal = out.problem;
    return;
  }
  const uint32_t width = static_cast<uint32_t>(info.width);
  const auto bpp = static_cast<uint32_t>(info.bytes_per_pixel);
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[tga_row_capacity(width, stored_bytes)]);
  std::unique_ptr<uint8_t[]> scratch(form == nullptr ? nullptr : new (std::nothrow) uint8_t[width * bpp]);
  // Failed allocations join the same chain as failed writes, so they too abandon the output and
  // report kTgaWriteFailed.
  bool ok = row != nullptr && (form == nullptr || scratch != nullptr) && write_output(out, header, kHeaderBytes) &&
            write_output(out, colour_map.data(), colour_map.size());
  // Rows go out last to first because the headers built here leave the top-down descriptor bit
  // clear, which makes the file bottom-up.
  for (int32_t y = info.height - 1; y >= 0 && ok; --y) {
    const uint8_t* pixels = info.pixels + static_cast<size_t>(y) * static_cast<size_t>(info.pitch);
    if (form != nullptr) pixels = form(pixels, width, scratch.get());
    // Each row is encoded by itself into the same buffer, so packets stay within a row.
    ok = write_output(out, row.get(), tga_encode_row(pixels, width, bpp, stored_bytes, row.get()));
  }
  ok = ok && write_output(out, kFooter, sizeof kFooter);
  if (!ok) {
    abandon_output(out);
  } else {
    ok = finish_output(out);
  }
  if (!ok) tga_fail(kTgaWriteFailed);
}

// Header of a writer: all zero but size and the fields given.
void base_header(uint8_t (&h)[kHeaderBytes], const ImageInfo& info, uint8_t image_type, uint8_t depth,
                 uint8_t descriptor) {
  std::memset(h, 0, kHeaderBytes);
  h[2] = image_type;
  put_u16(h + 12, static_cast<uint32_t>(info.width));
  put_u16(h + 14, static_cast<uint32_t>(info.height));
  h[16] = depth;
  h[17] = descriptor;
}

// Checks shared by the writers; false when the status already tells why.
bool writable_image(const Image* image, int32_t bytes_per_pixel, ImageInfo* info) {
  tga_reset_status();
  if (image == nullptr) {
    tga_fail(kTgaNoImage);
    return false;
  }
  image_info(image, info);
  if (info->bytes_per_pixel != bytes_per_pixel) {
    tga_fail(kTgaWrongDepth, static_cast<int16_t>(8 * bytes_per_pixel));
    return false;
  }
  // Width and height are stored in 16-bit header fields. The unsigned casts make a negative side
  // fail this test as well.
  if (static_cast<uint32_t>(info->width) > kMaxRow || static_cast<uint32_t>(info->height) > kMaxRow) {
    tga_fail(kTgaTooWide);
    return false;
  }
  return true;
}

}  // namespace

bool image_keeps_alpha(const ImageInfo& info) {
  for (int32_t y = 0; y < info.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(info.pixels + static_cast<size_t>(y) * info.pitch);
    // The AND of a row keeps 0xFF in its top byte only if every pixel is opaque; a single alpha of
    // 0x80 clears bits there. Testing once per row keeps the inner loop free of branches.
    uint32_t all = 0xFFFFFFFFu;
    for (int32_t x = 0; x < info.width; ++x) all &= row[x];
    if ((all >> 24) != 0xFF) return true;
  }
  return false;
}

namespace {

// A 16-bit TGA pixel is 1-5-5-5 by the format's definition: the engine's
// 5-6-5 pixel loses green's lowest bit, and the attribute bit is set.
const uint8_t* five_five_five(const uint8_t* pixels, uint32_t width, uint8_t* scratch) {
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t v = get_u16(pixels + 2 * x);
    // Shifting right moves red and green into place and the mask removes green's lowest bit, which
    // would otherwise land in blue. Pure red 0xF800 becomes 0xFC00, and Load555 turns that back
    // into 0xF800.
    put_u16(scratch + 2 * x, kAttributeBit | ((v >> 1) & 0x7FE0u) | (v & 0x1Fu));
  }
  return scratch;
}

}  // namespace

Palette display_palette() {
  Palette display;
  for (int i = 0; i < 256; ++i) palette_get(i, &display[3 * i + 2], &display[3 * i + 1], &display[3 * i]);
  return display;
}

void tga_save32(const std::string& file_name, const Image* image, NameOrigin origin) {
  ImageInfo info;
  if (!writable_image(image, 4, &info)) return;
  // Depth, descriptor and stored bytes must change together: the reader takes 32 bits only with
  // alpha bits in the descriptor, and 24 only without.
  const bool alpha = image_keeps_alpha(info);
  uint8_t header[kHeaderBytes];
  base_header(header, info, kTypeTrueColourRle, alpha ? 32 : 24, alpha ? 8 : 0);  // 8 alpha bits
  write_image(file_name, header, {}, info, alpha ? 4 : 3, origin);
}

void tga_save(const std::string& file_name, const Image* image, NameOrigin origin) {
  tga_save32(file_name, image, origin);
}

void tga_save16(const std::string& file_name, const Image* image, NameOrigin origin) {
  ImageInfo info;
  if (!writable_image(image, 2, &info)) return;
  uint8_t header[kHeaderBytes];
  base_header(header, info, kTypeTrueColourRle, 16, 0);
  write_image(file_name, header, {}, info, 2, origin, five_five_five);
}

void tga_save8(const std::string& file_name, const Image* image, std::span<const uint8_t> palette,
               NameOrigin origin) {
  ImageInfo info;
  if (!writable_image(image, 1, &info)) return;
  // Declared out here because map may view it until write_image returns.
  Palette display;
  std::span<const uint8_t> map;
  if (palette.empty()) {
    display = display_palette();
    map = display;
  } else {
    // The division drops a partial entry, so 770 bytes give 256 entries, and the limit keeps the
    // count within its 16-bit header field.
    map = palette.first(std::min<size_t>(palette.size() / 3, 65535) * 3);
  }
  uint8_t header[kHeaderBytes];
  base_header(header, info, kTypeMappedRle, 8, 0);
  header[1] = kColourMapPresent;
  put_u16(header + 5, static_cast<uint32_t>(map.size() / 3));
  header[7] = 24;
  write_image(file_name, header, map, info, 1, origin);
}
