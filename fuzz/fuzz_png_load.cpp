// Decodes arbitrary bytes as a PNG file. A decoded image is spelled out
// again as a plain RGBA file and decoded once more, which must give back
// the same pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/png_file.h"
#include "raster/surface.h"
#include "tests/support/image_builder.h"

namespace {

// Larger images only slow the search down.
constexpr uint64_t kMaxPixels = 1u << 18;

// Each byte is widened to 32 bits before its shift, so a top byte of 0x80 or more never reaches
// the sign bit of an int; 00 00 01 02 gives 258.
uint32_t big_endian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

std::vector<uint8_t> rgba_file(const ImageInfo& info) {
  std::vector<uint8_t> rows;
  for (int32_t y = 0; y < info.height; ++y) {
    // Every PNG row starts with a filter byte; 0 means the samples follow unfiltered.
    rows.push_back(0);
    const uint8_t* p = info.pixels + static_cast<size_t>(y) * info.pitch;
    // Swaps the first and third bytes of each pixel, since the surface keeps blue first and PNG
    // wants red first.
    for (int32_t x = 0; x < info.width; ++x, p += 4) rows.insert(rows.end(), {p[2], p[1], p[0], p[3]});
  }
  return image_test::png_bytes(static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height), 8, 6, rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool opened = open_standard_display() == 0;
  if (!opened) std::abort();
  // The width and height follow the 8-byte signature and the header chunk's length and type. The
  // product is 64-bit, so 65536 by 65536 cannot wrap to 0 and slip under the limit.
  if (size >= 24 && static_cast<uint64_t>(big_endian(data + 16)) * big_endian(data + 20) > kMaxPixels) return 0;
  std::string problem;
  Image* image = png_load_from_bytes(data, size, &problem);
  // Exactly one outcome is allowed: an image with no message, or a message with no image.
  if ((image == nullptr) == problem.empty()) std::abort();
  if (image == nullptr) return 0;
  ImageInfo info;
  image_info(image, &info);
  if (info.bytes_per_pixel != 4 || info.width > static_cast<int32_t>(kMaxPictureSide) ||
      info.height > static_cast<int32_t>(kMaxPictureSide))
    std::abort();
  const std::vector<uint8_t> file = rgba_file(info);
  Image* again = png_load_from_bytes(file.data(), file.size(), &problem);
  if (again == nullptr) std::abort();
  ImageInfo back;
  image_info(again, &back);
  // Only the visible pixels are compared, because the two pitches may differ.
  const size_t row_bytes = static_cast<size_t>(info.width) * 4;
  for (int32_t y = 0; y < info.height; ++y)
    if (std::memcmp(info.pixels + y * info.pitch, back.pixels + y * back.pitch, row_bytes) != 0) std::abort();
  image_destroy(again);
  image_destroy(image);
  return 0;
}
