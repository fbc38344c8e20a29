#include "raster/pixel_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/font8x8.h"
#include "raster/surface_internal.h"

namespace {

// Coordinates far beyond any image are clamped so that the line walk
// stays within 64-bit steps (and 128-bit products).
constexpr double kCoordinateLimit = 1152921504606846976.0;  // 2^60

#if defined(__wasm__)
// WebAssembly engines check each double-to-int64 conversion for range with
// a round trip that costs more than the rounding itself. Below 2^23, where
// a float can have a fraction, the rounded whole number added to 1.5 * 2^52
// sits in that double's low bits instead; every float beyond is whole.
constexpr float kFractionLimit = 8388608.0f;  // 2^23
constexpr double kWholeShift = 6755399441055744.0;  // 1.5 * 2^52
#endif

}  // namespace

int64_t round_coordinate(float v) {
#if defined(__wasm__)
  if (std::fabs(v) < kFractionLimit) {
    const double d = v;
    const double shifted = std::trunc(d > 0 ? d + 0.5 : d - 0.5) + kWholeShift;
    int64_t bits;
    int64_t base;
    std::memcpy(&bits, &shifted, sizeof bits);
    std::memcpy(&base, &kWholeShift, sizeof base);
    return bits - base;
  }
#endif
  double d = v;
  if (std::isnan(d)) return 0;
  d = std::clamp(d, -kCoordinateLimit, kCoordinateLimit);
  return d > 0 ? static_cast<int64_t>(d + 0.5) : static_cast<int64_t>(d - 0.5);
}

void set_pixel(Image* target, float x, float y, uint32_t colour) {
  const std::optional<Painter> drawing = begin_drawing(target, x, y, colour);
  if (!drawing) return;
  const Painter& paint = *drawing;
  const int64_t px = round_coordinate(x);
  const int64_t py = round_coordinate(y);
  if (paint.inside(px, py)) paint.pixel(px, py);
}

uint32_t read_pixel(const Image* target, float x, float y) {
  // With no mode open even a separate image reads as this value, which a 32-bit pixel may also
  // hold.
  if (!g_display.open) return 0xFFFFFFFFu;
  const Image* image = target != nullptr ? target : draw_target(nullptr);
  if (image == nullptr) return 0xFFFFFFFFu;
  const int64_t px = round_coordinate(x);
  const int64_t py = round_coordinate(y);
  if (px < 0 || py < 0 || px >= image->width || py >= image->height) return 0xFFFFFFFFu;
  const uint8_t* row = row_address(image, py);
  if (image->bytes_per_pixel == 4) {
    uint32_t v;
    std::memcpy(&v, row + px * 4, 4);
    return v;
  }
  // The stored 16-bit value is returned as it is, not expanded to 32 bits.
  if (image->bytes_per_pixel == 2) {
    uint16_t v;
    std::memcpy(&v, row + px * 2, 2);
    return v;
  }
  return row[px];
}

void draw_text(Image* target, float x, float y, std::string_view text, uint32_t colour) {
  const std::optional<Painter> drawing = begin_drawing(target, x, y, colour);
  if (!drawing) return;
  const Painter& paint = *drawing;
  const int64_t px = round_coordinate(x);
  const int64_t py = round_coordinate(y);
  if (py + 7 < 0 || py > paint.height - 1) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const int64_t cell_x = px + 8 * static_cast<int64_t>(i);
    // Cells advance rightward, so the first one past the right edge ends the text, while one left
    // of the image is only skipped: from px = -20 the cells at -20 and -12 are skipped and the one
    // at -4 shows its last four columns.
    if (cell_x > paint.width - 1) break;
    if (cell_x + 7 < 0) continue;
    // Where char is signed, bytes from 0x80 up would give a negative index without the cast.
    const auto& glyph = kFont8x8[static_cast<uint8_t>(text[i])];
    for (int row = 0; row < 8; ++row) {
      for (int k = 0; k < 8; ++k) {
        if (((glyph[row] >> k) & 1u) && paint.inside(cell_x + k, py + row)) paint.pixel(cell_x + k, py + row);
      }
    }
  }
}
