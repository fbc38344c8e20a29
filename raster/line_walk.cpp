#include "raster/line_walk.h"

#include <algorithm>
#include <cstring>

#include "raster/pixel_draw.h"
#include "raster/surface_internal.h"

namespace {

bool style_bit(uint16_t style, int64_t k) { return (style >> (15 - (k & 15))) & 1u; }

// The steps k in 0..n whose coordinate start + s*k lies in 0..limit-1.
void visible_steps(int64_t start, int64_t s, int64_t n, int64_t limit, int64_t* k0, int64_t* k1) {
  const int64_t lo = s > 0 ? -start : start - (limit - 1);
  const int64_t hi = s > 0 ? limit - 1 - start : start;
  *k0 = std::max<int64_t>(lo, 0);
  *k1 = std::min<int64_t>(hi, n);
}

// Ceiling of p / q for p >= 0, q > 0.
i128 ceil_div(i128 p, i128 q) { return (p + q - 1) / q; }

// A line along its major axis, steps 0..major, with the minor axis placed by
// Bresenham's error term started at 2*minor - major. After k steps the minor
// offset is floor((2*minor*k + major) / (2*major)), so the walk starts at the
// first step inside the target on both axes and stops after the last one:
// a line with a far-away end costs only what it crosses.
void walk_line(const Painter& paint, int64_t major_start, int64_t minor_start, int64_t major, int64_t minor,
               int64_t s_major, int64_t s_minor, int64_t major_limit, int64_t minor_limit, bool x_major,
               uint16_t style) {
  const int64_t major_end = major_start + s_major * major;
  const int64_t minor_end = minor_start + s_minor * minor;
  int64_t k0 = 0;
  int64_t k1 = major;
  int64_t m = 0;  // minor offset at step k0
  int64_t e = 2 * minor - major;  // error term at step k0
  if (std::min(major_start, major_end) >= 0 && std::max(major_start, major_end) < major_limit &&
      std::min(minor_start, minor_end) >= 0 && std::max(minor_start, minor_end) < minor_limit) {
    // Both ends inside, so is every step between them: the edges of a
    // triangle on the picture, nearly every line drawn.
    if (style == kSolid && paint.bpp == 4) {
      // Solid on 32-bit pixels, the frame's own case: a walk over addresses.
      const int64_t pitch = paint.image->pitch;
      const int64_t major_step = s_major * (x_major ? 4 : pitch);
      const int64_t minor_step = s_minor * (x_major ? pitch : 4);
      const int64_t x = x_major ? major_start : minor_start;
      const int64_t y = x_major ? minor_start : major_start;
      uint8_t* at = row_address(paint.image, y) + x * 4;
      const uint32_t v = paint.value;
      // The address never steps past the last pixel: beyond the image it
      // would point outside the block.
      for (int64_t k = 0;; ++k) {
        std::memcpy(at, &v, 4);
        if (k == major) break;
        if (e >= 0) {
#if defined(__wasm__)
          // Kept a branch: made a select, each step waits on the last one's
          // error term, which made the walk twice as slow in the browser.
          __asm__ volatile("");
#endif
          at += minor_step;
          e -= 2 * major;
        }
        e += 2 * minor;
        at += major_step;
      }
      return;
    }
  } else {
    visible_steps(major_start, s_major, major, major_limit, &k0, &k1);
    // Offsets m inside the target on the minor axis, then the steps that give them:
    // offset >= m from k >= major*(2m-1) / (2*minor), offset <= m up to
    // k < major*(2m+1) / (2*minor).
    int64_t m0;
    int64_t m1;
    visible_steps(minor_start, s_minor, minor, minor_limit, &m0, &m1);
    if (m0 > m1) return;
    const i128 twice_minor = static_cast<i128>(2) * minor;
    if (m0 > 0) {
      const i128 first = ceil_div(static_cast<i128>(major) * (2 * m0 - 1), twice_minor);
      k0 = std::max(k0, static_cast<int64_t>(first));
    }
    const i128 last = ceil_div(static_cast<i128>(major) * (2 * m1 + 1), twice_minor) - 1;
    k1 = std::min(k1, static_cast<int64_t>(last));
    if (k0 > k1) return;

    const i128 twice_major = static_cast<i128>(2) * major;
    const i128 reach = twice_minor * k0;
    m = static_cast<int64_t>((reach + major) / twice_major);
    e = static_cast<int64_t>(twice_minor - major + reach - twice_major * m);
  }
  int64_t a = major_start + s_major * k0;
  int64_t b = minor_start + s_minor * m;
  for (int64_t k = k0; k <= k1; ++k) {
    const int64_t x = x_major ? a : b;
    const int64_t y = x_major ? b : a;
    if (style_bit(style, k) && paint.inside(x, y)) paint.pixel(x, y);
    if (e >= 0) {
      b += s_minor;
      e -= 2 * major;
    }
    e += 2 * minor;
    a += s_major;
  }
}

void line_pixels(const Painter& paint, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint16_t style) {
  if (std::max(x1, x2) < 0 || std::min(x1, x2) > paint.width - 1 || std::max(y1, y2) < 0 ||
      std::min(y1, y2) > paint.height - 1)
    return;
  const int64_t dx = x2 >= x1 ? x2 - x1 : x1 - x2;
  const int64_t dy = y2 >= y1 ? y2 - y1 : y1 - y2;
  const int64_t sx = x2 >= x1 ? 1 : -1;
  const int64_t sy = y2 >= y1 ? 1 : -1;
  if (dy == 0 && style == kSolid) {
    paint.clipped_run(y1, std::min(x1, x2), std::max(x1, x2));
    return;
  }
  // Straight lines: the bounding-box test has already placed the fixed axis inside.
  int64_t k0;
  int64_t k1;
  if (dx == 0) {
    visible_steps(y1, sy, dy, paint.height, &k0, &k1);
    for (int64_t k = k0; k <= k1; ++k)
      if (style_bit(style, k)) paint.pixel(x1, y1 + sy * k);
  } else if (dy == 0) {
    visible_steps(x1, sx, dx, paint.width, &k0, &k1);
    if (sx > 0 && k0 <= k1) {
      // Rightward, the pixels go word by word, the mask turned to the first one.
      const int r = static_cast<int>(k0 & 15);
      const auto turned = static_cast<uint16_t>(r == 0 ? style : (style << r) | (style >> (16 - r)));
      paint.masked_run(y1, x1 + k0, k1 - k0 + 1, turned);
    } else {
      for (int64_t k = k0; k <= k1; ++k)
        if (style_bit(style, k)) paint.pixel(x1 + sx * k, y1);
    }
  } else if (dx >= dy) {
    walk_line(paint, x1, y1, dx, dy, sx, sy, paint.width, paint.height, true, style);
  } else {
    walk_line(paint, y1, x1, dy, dx, sy, sx, paint.height, paint.width, false, style);
  }
}

}  // namespace

void draw_line(Image* target, float x1, float y1, float x2, float y2, uint32_t colour, int kind, uint16_t style,
               int mode) {
  if (!g_display.open) return;
  // The sums are taken in float, as the coordinates arrive.
  if (mode == kSecondRelative) {
    x2 = x1 + x2;
    y2 = y1 + y2;
  } else if (mode == kFirstFromPen) {
    x1 = g_display.pen_x + x1;
    y1 = g_display.pen_y + y1;
  }
  const std::optional<Painter> drawing = begin_drawing(target, x2, y2, colour);
  if (!drawing) return;
  const Painter& paint = *drawing;
  const int64_t px1 = round_coordinate(x1);
  const int64_t py1 = round_coordinate(y1);
  const int64_t px2 = round_coordinate(x2);
  const int64_t py2 = round_coordinate(y2);
  const int64_t left = std::min(px1, px2);
  const int64_t right = std::max(px1, px2);
  const int64_t top = std::min(py1, py2);
  const int64_t bottom = std::max(py1, py2);
  const int64_t x0 = std::max<int64_t>(left, 0);
  const int64_t x1c = std::min<int64_t>(right, paint.width - 1);
  const int64_t y0 = std::max<int64_t>(top, 0);
  const int64_t y1c = std::min<int64_t>(bottom, paint.height - 1);
  if (kind == kLineKind) {
    line_pixels(paint, px1, py1, px2, py2, style);
  } else if (kind == kFilledBox) {
    paint.box(y0, y1c, x0, x1c);
  } else if (kind == kBoxOutline) {
    paint.clipped_run(top, left, right);
    paint.clipped_run(bottom, left, right);
    for (const int64_t column : {left, right}) {
      if (column >= 0 && column < paint.width)
        for (int64_t y = y0; y <= y1c; ++y) paint.pixel(column, y);
    }
  }
}
