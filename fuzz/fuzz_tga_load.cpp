// Decodes arbitrary bytes as a TGA file. A decoded 8- or 32-bit image is
// encoded again with the row encoder and decoded once more, which must give
// back the same pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/tga.h"
#include "raster/surface.h"

namespace {

// Larger images only slow the search down.
constexpr uint64_t kMaxPixels = 1u << 18;

std::vector<uint8_t> encode_file(const ImageInfo& info) {
  const bool indexed = info.bytes_per_pixel == 1;
  const auto w = static_cast<uint32_t>(info.width);
  // Indexed: type 9 with a 256-entry map of 24-bit entries; else 32-bit type 10.
  std::vector<uint8_t> file(18, 0);
  file[1] = indexed ? 1 : 0;
  file[2] = indexed ? 9 : 10;
  file[6] = indexed ? 1 : 0;
  file[7] = indexed ? 24 : 0;
  file[12] = static_cast<uint8_t>(w);
  file[13] = static_cast<uint8_t>(w >> 8);
  file[14] = static_cast<uint8_t>(info.height);
  file[15] = static_cast<uint8_t>(info.height >> 8);
  file[16] = indexed ? 8 : 32;
  file[17] = indexed ? 0 : 8;
  if (indexed) file.insert(file.end(), 768, 0x55);
  std::vector<uint8_t> row(tga_row_capacity(w, indexed ? 1 : 4));
  for (int32_t y = info.height - 1; y >= 0; --y) {
    const size_t n = tga_encode_row(info.pixels + static_cast<size_t>(y) * info.pitch, w,
                                    static_cast<uint32_t>(info.bytes_per_pixel), indexed ? 1 : 4, row.data());
    file.insert(file.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool opened = open_standard_display() == 0;
  if (!opened) std::abort();
  if (size >= 16) {
    const uint64_t w = data[12] | data[13] << 8;
    const uint64_t h = data[14] | data[15] << 8;
    if (w * h > kMaxPixels) return 0;
  }
  Palette palette;
  std::memset(palette.data(), 0, palette.size());
  Image* image = tga_load_from_bytes(data, size, &palette);
  if ((image == nullptr) == (tga_status.code == 0)) std::abort();
  if (image == nullptr) return 0;
  ImageInfo info;
  image_info(image, &info);
  if (info.bytes_per_pixel != 2) {
    const std::vector<uint8_t> file = encode_file(info);
    Image* again = tga_load_from_bytes(file.data(), file.size(), nullptr);
    if (again == nullptr) std::abort();
    ImageInfo back;
    image_info(again, &back);
    const size_t row_bytes = static_cast<size_t>(info.width) * info.bytes_per_pixel;
    for (int32_t y = 0; y < info.height; ++y)
      if (std::memcmp(info.pixels + y * info.pitch, back.pixels + y * back.pitch, row_bytes) != 0) std::abort();
    image_destroy(again);
  }
  image_destroy(image);
  return 0;
}
