/*
 * Builds images as single heap blocks, describes them, turns their undrawn pixels into a
 * background colour and frees them. Both public creation calls go through new_image, which needs
 * an open display mode, settles the depth and fill value, and leaves the block and its header to
 * allocate_image. The pitch stored there then governs row access, padding and the reported size.
 * Shared state is g_display, read for the default depth, and target_image, cleared when its image
 * is destroyed.
 */
#include "raster/image.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/system.h"
#include "raster/run_fill.h"
#include "raster/surface_internal.h"
#include "scene/scene_store.h"

namespace {

// malloc's alignment is enough for the 16-byte rows; calloc lets the display
// page start as untouched zero pages, which a run that never draws on it
// then never faults in.
// (Only the vector stores need it; a build without them takes any alignment.)
#if defined(__SSE2__)
static_assert(alignof(std::max_align_t) >= 16);
#endif

// Rounds a row up to a multiple of 16 bytes: 5 pixels of 4 bytes are 20, giving 32. The product is
// 64-bit, so a huge width is still measured correctly before image_size_fits refuses it.
int64_t image_pitch(int32_t width, int32_t bytes_per_pixel) {
  return (static_cast<int64_t>(width) * bytes_per_pixel + 15) / 16 * 16;
}

}  // namespace

// Depths round up to whole bytes, so 15 bits gives 2; 24 bits gives 3, which is refused as 0.
int32_t depth_bytes(int32_t depth_bits) {
  const int64_t bytes = (static_cast<int64_t>(depth_bits) + 7) / 8;
  return bytes == 1 || bytes == 2 || bytes == 4 ? static_cast<int32_t>(bytes) : 0;
}

bool image_size_fits(int32_t width, int32_t height, int32_t bytes_per_pixel) {
  // image_info reports the pitch as a 32-bit number
  return width >= 1 && height >= 1 && image_pitch(width, bytes_per_pixel) <= INT32_MAX;
}

Image* allocate_image(int32_t width, int32_t height, int32_t bytes_per_pixel, bool zeroed) {
  if (!image_size_fits(width, height, bytes_per_pixel)) return nullptr;
  const int64_t pitch = image_pitch(width, bytes_per_pixel);
  // Both factors are below 2^31 once the size check has passed, so the 64-bit sum cannot overflow.
  const int64_t size = kImageHeaderBytes + static_cast<int64_t>(height) * pitch;
  void* block = zeroed ? std::calloc(1, static_cast<size_t>(size)) : std::malloc(static_cast<size_t>(size));
  if (block == nullptr) return nullptr;
  // A new image is written whole at once.
  if (!zeroed) prefault_pages(block, static_cast<size_t>(size));
  auto* image = static_cast<Image*>(block);
  // malloc leaves the header undefined, reserved bytes included; the pixels stay undefined unless
  // zeroed was asked for.
  std::memset(image, 0, sizeof(ImageHeader));
  image->type_tag = kImageTypeTag;
  image->bytes_per_pixel = static_cast<uint32_t>(bytes_per_pixel);
  image->width = static_cast<uint32_t>(width);
  image->height = static_cast<uint32_t>(height);
  image->pitch = static_cast<uint32_t>(pitch);
  return image;
}

// Keeps the top 5, 6 and 5 bits of red, green and blue and drops alpha: 0xFFFF00FF becomes 0xF81F,
// the 16-bit mask colour.
uint16_t colour_to_565(uint32_t c) {
  return static_cast<uint16_t>(((c >> 3) & 0x1Fu) | ((c >> 5) & 0x7E0u) | ((c >> 8) & 0xF800u));
}

namespace {

Image* new_image(int32_t width, int32_t height, uint32_t fill, int32_t depth_bits, bool default_fill,
                 bool pixels_too) {
  if (!g_display.open) return nullptr;
  const int32_t bpp = depth_bits <= 0 ? g_display.bytes_per_pixel : depth_bytes(depth_bits);
  if (bpp == 0) return nullptr;
  Image* image = allocate_image(width, height, bpp);
  if (image == nullptr) return nullptr;
  const uint32_t value = bpp == 4   ? (default_fill ? kMaskColour32 : fill)
                         : bpp == 2 ? (default_fill ? kMaskColour16 : colour_to_565(fill))
                                    : (default_fill ? 0u : fill & 0xFFu);
  const auto bytes_per_pixel = static_cast<uint32_t>(bpp);
  // The division is exact, as the pitch is a multiple of 16 and a pixel is 1, 2 or 4 bytes. A
  // 5-pixel row of 4-byte pixels holds 8, so 3 are padding.
  const size_t row_pixels = image->pitch / bytes_per_pixel;
  if (pixels_too) {
    // The padding of each row takes the fill as well.
    fill_pixels(row_address(image, 0), row_pixels * image->height, bytes_per_pixel, value);
  } else if (row_pixels > image->width) {
    const size_t padding = row_pixels - image->width;
    for (uint32_t y = 0; y < image->height; ++y)
      fill_pixels(row_address(image, y) + image->width * bytes_per_pixel, padding, bytes_per_pixel, value);
  }
  return image;
}

}  // namespace

Image* image_create(int32_t width, int32_t height, uint32_t fill, int32_t depth_bits, bool default_fill) {
  return new_image(width, height, fill, depth_bits, default_fill, true);
}

Image* image_create_for_painting(int32_t width, int32_t height, int32_t depth_bits) {
  return new_image(width, height, 0, depth_bits, true, false);
}

void image_destroy(Image* image) {
  if (image == nullptr) return;
  // A target that is gone is no target: the next frame draws nothing
  // instead of into freed memory.
  if (target_image == image) target_image = nullptr;
  std::free(image);
}

int image_info(const Image* image, ImageInfo* info) {
  if (image == nullptr) {
    *info = ImageInfo{-1, -1, -1, -1, nullptr, -1};
    return -1;
  }
  info->width = static_cast<int32_t>(image->width);
  info->height = static_cast<int32_t>(image->height);
  info->bytes_per_pixel = static_cast<int32_t>(image->bytes_per_pixel);
  info->pitch = static_cast<int32_t>(image->pitch);
  info->pixels = row_address(image, 0);
  info->size = kImageHeaderBytes + static_cast<int64_t>(image->height) * image->pitch;
  return 0;
}

// All checks come before the first write, and a null image is refused through image_info's status.
// Working in place is fine because each pixel is read before the same position is written. Row
// padding is left alone.
bool image_composite_clear(const Image* source, Image* into, uint32_t background) {
  ImageInfo from{};
  ImageInfo to{};
  if (image_info(source, &from) != 0 || image_info(into, &to) != 0 || from.bytes_per_pixel != 4 ||
      to.bytes_per_pixel != 4 || from.width != to.width || from.height != to.height)
    return false;
  for (int32_t y = 0; y < from.height; ++y) {
    const uint8_t* in = from.pixels + static_cast<size_t>(y) * static_cast<size_t>(from.pitch);
    uint8_t* out = to.pixels + static_cast<size_t>(y) * static_cast<size_t>(to.pitch);
    for (int32_t x = 0; x < from.width; ++x) {
      uint32_t v;
      std::memcpy(&v, in + 4 * x, 4);
      // The match includes alpha: 0x00FF00FF is replaced, while a drawn 0xFFFF00FF stays.
      v = composite_clear_pixel(v, background);
      std::memcpy(out + 4 * x, &v, 4);
    }
  }
  return true;
}
