// Inside the drawing surface: the display state shared by its operations,
// and a colour as one pixel of a target's width.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "raster/image.h"
#include "raster/run_fill.h"

__extension__ typedef __int128 i128;  // products of 64-bit steps

struct DisplayState {
  bool open = false;
  int32_t bytes_per_pixel = 0;
  int32_t page_width = 0;
  int32_t page_height = 0;
  Image* page = nullptr;  // made on first use: most runs never draw on it
  float pen_x = 0.0f;
  float pen_y = 0.0f;
  int lock_count = 0;
};

extern DisplayState g_display;

// The target of a drawing operation: the image, or for nullptr the display
// page; nullptr when the page cannot be made.
Image* draw_target(Image* target);

inline constexpr int64_t kImageHeaderBytes = 32;

// Bytes per pixel for a depth in bits, 0 when the depth is refused.
int32_t depth_bytes(int32_t depth_bits);
// Whether an image of this size can exist: at least 1 x 1, a 32-bit pitch.
bool image_size_fits(int32_t width, int32_t height, int32_t bytes_per_pixel);
// An image block with its header set and its rows untouched, or zeroed.
Image* allocate_image(int32_t width, int32_t height, int32_t bytes_per_pixel, bool zeroed = false);

inline uint8_t* row_address(const Image* image, int64_t y) {
  auto* base = reinterpret_cast<uint8_t*>(const_cast<Image*>(image)) + kImageHeaderBytes;
  return base + y * static_cast<int64_t>(image->pitch);
}

// A colour as one pixel of the target's width, then runs and single pixels.
struct Painter {
  Image* image;
  int64_t width;
  int64_t height;
  uint32_t bpp;
  uint32_t value;  // colour already reduced to the pixel's width

  Painter(Image* target, uint32_t colour)
      : image(target), width(target->width), height(target->height), bpp(target->bytes_per_pixel) {
    value = bpp == 4 ? colour : bpp == 2 ? colour_to_565(colour) : (colour & 0xFFu);
  }

  bool inside(int64_t x, int64_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }

  void pixel(int64_t x, int64_t y) const {
    uint8_t* row = row_address(image, y);
    if (bpp == 4) {
      const uint32_t v = value;
      std::memcpy(row + x * 4, &v, 4);
    } else if (bpp == 2) {
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(row + x * 2, &v, 2);
    } else {
      row[x] = static_cast<uint8_t>(value);
    }
  }

  // Columns x0..x1 of rows y0..y1, already clipped to the image. Whole rows
  // of an unpadded image are one run.
  void box(int64_t y0, int64_t y1, int64_t x0, int64_t x1) const {
    if (x1 < x0 || y1 < y0) return;
    const auto n = static_cast<size_t>(x1 - x0 + 1);
    if (x0 == 0 && x1 == width - 1 && image->pitch == width * bpp) {
      fill_pixels(row_address(image, y0), n * static_cast<size_t>(y1 - y0 + 1), bpp, value);
      return;
    }
    for (int64_t y = y0; y <= y1; ++y) fill_pixels(row_address(image, y) + x0 * bpp, n, bpp, value);
  }

  // n pixels of row y from column x0 through the mask, as fill_masked_pixels.
  void masked_run(int64_t y, int64_t x0, int64_t n, uint16_t style) const {
    fill_masked_pixels(row_address(image, y) + x0 * bpp, static_cast<size_t>(n), bpp, value, style);
  }

  void clipped_run(int64_t y, int64_t x0, int64_t x1) const {
    if (y < 0 || y >= height) return;
    box(y, y, std::max<int64_t>(x0, 0), std::min<int64_t>(x1, width - 1));
  }
};

// The start of a drawing operation: nothing while the display is closed;
// otherwise the pen moves to (pen_x, pen_y) and the painter is for the
// target, or nothing when the page cannot be made.
inline std::optional<Painter> begin_drawing(Image* target, float pen_x, float pen_y, uint32_t colour) {
  if (!g_display.open) return std::nullopt;
  g_display.pen_x = pen_x;
  g_display.pen_y = pen_y;
  Image* image = draw_target(target);
  if (image == nullptr) return std::nullopt;
  return Painter(image, colour);
}
