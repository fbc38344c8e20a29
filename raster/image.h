// Off-screen images: one block each, a fixed header and then the pixel rows.
#pragma once

#include <cstdint>
#include <memory>

// An image is one block: this 32-byte header, then the pixel rows, top row
// first, each `pitch` bytes apart (width x bytes per pixel rounded up to 16).
struct ImageHeader {
  uint32_t type_tag;  // always 7
  uint32_t bytes_per_pixel;  // 1, 2 or 4
  uint32_t width;
  uint32_t height;
  uint32_t pitch;
  uint8_t reserved[12];
};
static_assert(sizeof(ImageHeader) == 32);

using Image = ImageHeader;

inline constexpr uint32_t kImageTypeTag = 7;
inline constexpr uint32_t kMaskColour32 = 0xFFFF00FFu;
inline constexpr uint16_t kMaskColour16 = 0xF81Fu;
// What a frame clears its target to: the mask colour with alpha 0, which a
// picture with alpha keeps as transparent.
inline constexpr uint32_t kClearColour32 = kMaskColour32 & 0xFFFFFFu;
// What a picture without alpha shows where nothing was drawn: a sky, #87CEEB.
inline constexpr uint32_t kSkyColour32 = 0xFF87CEEBu;

struct ImageInfo {
  int32_t width;
  int32_t height;
  int32_t bytes_per_pixel;
  int32_t pitch;
  uint8_t* pixels;  // first pixel row
  int64_t size;  // header and rows
};

// A new image, or nullptr: no display mode, a size below 1, a refused depth
// (depth <= 0 takes the display's; (depth + 7) / 8 must be 1, 2 or 4), or no
// memory. default_fill ignores `fill` and uses the depth's mask colour.
Image* image_create(int32_t width, int32_t height, uint32_t fill, int32_t depth_bits, bool default_fill);
// The same image with the default fill, for a caller that paints every pixel
// before it reads one (a frame clears its whole target first): only the row
// padding is filled, so the pixels are written once instead of twice.
Image* image_create_for_painting(int32_t width, int32_t height, int32_t depth_bits);
// Also clears target_image when it was this image.
void image_destroy(Image* image);

// An image with one owner, destroyed with it.
struct ImageRelease {
  void operator()(Image* image) const { image_destroy(image); }
};
using OwnedImage = std::unique_ptr<Image, ImageRelease>;
// Status 0; for nullptr every number is -1, pixels is nullptr, status -1.
int image_info(const Image* image, ImageInfo* info);

// `source` as a picture without alpha shows it, into `into` (which may be
// `source`): every pixel that is exactly kClearColour32 becomes `background`,
// every other keeps the colour drawn, and all are opaque. Both 4 bytes per
// pixel and of one size, else false and nothing written.
bool image_composite_clear(const Image* source, Image* into, uint32_t background);
// The same for one pixel value.
inline uint32_t composite_clear_pixel(uint32_t pixel, uint32_t background) {
  return pixel == kClearColour32 ? background : pixel | 0xFF000000u;
}

// A colour value as stored in a pixel of the given width.
uint16_t colour_to_565(uint32_t colour);
