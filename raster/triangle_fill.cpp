#include "raster/triangle_fill.h"

#include <utility>

#include "raster/surface.h"
#include "scene/scene_store.h"

namespace {

struct Point {
  int16_t x;
  int16_t y;
};

// Fixed-point products and sums wrap to 32 bits, as the edge registers do.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
int32_t add32(int32_t a, int32_t b) { return wrap32(static_cast<int64_t>(a) + b); }
int32_t to_fixed(int32_t v) { return wrap32(static_cast<int64_t>(v) * kEdgeOne); }
int32_t column(int32_t v) { return v >> kEdgeFractionBits; }  // rounds down for negative edges too

// C division: truncates toward zero. The divisor is a positive row count.
int32_t slope(int32_t dx, int32_t dy) { return to_fixed(dx) / dy; }

void order_by_row(Point& a, Point& b) {
  if (a.y > b.y) std::swap(a, b);
}

struct Edges {
  int32_t row;
  int32_t left;
  int32_t right;
  int32_t left_step;
  int32_t right_step;
};

enum class Shape { kOneRow, kFlat, kSplit };

// Whole points change places, and only for a strictly lower row, so points
// on one row keep their given order.
void sort_by_row(Point p[3]) {
  order_by_row(p[0], p[1]);
  order_by_row(p[1], p[2]);
  order_by_row(p[0], p[1]);
}

// Sets up the edges of a row-sorted flat-bottomed or flat-topped triangle,
// its two points on one row ordered left to right. For a split one, xs is
// the column of the long edge on the middle row.
Shape set_up(Point p[3], Edges& e, int16_t& xs) {
  const int32_t x1 = p[0].x, y1 = p[0].y, x2 = p[1].x, y2 = p[1].y, x3 = p[2].x, y3 = p[2].y;
  if (y1 == y2 && y2 == y3) return Shape::kOneRow;
  if (y2 == y3) {
    if (x2 > x3) std::swap(p[1], p[2]);
    e.row = y1;
    e.left = to_fixed(p[0].x);
    e.right = e.left;
    e.left_step = slope(p[1].x - p[0].x, p[1].y - p[0].y);
    e.right_step = slope(p[2].x - p[0].x, p[2].y - p[0].y);
    return Shape::kFlat;
  }
  if (y1 == y2) {
    if (x1 > x2) std::swap(p[0], p[1]);
    e.row = y1;
    e.left = to_fixed(p[0].x);
    e.right = to_fixed(p[1].x);
    e.left_step = slope(p[2].x - p[0].x, p[2].y - p[0].y);
    e.right_step = slope(p[2].x - p[1].x, p[2].y - p[1].y);
    return Shape::kFlat;
  }
  // The product is a 32-bit one and may wrap for vertices far off the image.
  const int32_t offset = wrap32(static_cast<int64_t>(y2 - y1) * (x3 - x1)) / (y3 - y1);
  xs = static_cast<int16_t>(wrap32(static_cast<int64_t>(x1) + offset));
  return Shape::kSplit;
}

// A start above the image moves both edges down to row 0.
void clip_start(Edges& e) {
  if (e.row >= 0) return;
  const int64_t rows = -static_cast<int64_t>(e.row);
  e.left = wrap32(e.left + rows * e.left_step);
  e.right = wrap32(e.right + rows * e.right_step);
  e.row = 0;
}

// Walks rows from e.row to min(last_row, height - 1), handing each visible
// span (left column clamped to 0, right one to width - 1) to draw(row, xl, xr).
template <typename DrawSpan>
void walk_rows(Edges e, int32_t last_row, int32_t width, int32_t height, const DrawSpan& draw) {
  for (;;) {
    if (e.right >= 0 && column(e.left) < width) {
      const int32_t xl = e.left < 0 ? 0 : column(e.left);
      const int32_t xr = column(e.right) < width ? column(e.right) : width - 1;
      draw(e.row, xl, xr);
    }
    if (e.row >= last_row || e.row >= height - 1) break;
    e.left = add32(e.left, e.left_step);
    e.right = add32(e.right, e.right_step);
    ++e.row;
  }
}

// The one walk both fills take: a triangle with no flat side splits at its
// middle row into two that have one, and each flat part's visible rows go
// to draw_span(row, xl, xr). After each part, one on a single row too, its
// points, row-sorted and those on one row left to right, go to
// after_part(p).
template <typename DrawSpan, typename AfterPart>
void walk_triangle(Point p[3], int32_t width, int32_t height, const DrawSpan& draw_span,
                   const AfterPart& after_part) {
  sort_by_row(p);
  if (p[2].y < 0 || p[0].y >= height) return;
  Edges e{};
  int16_t xs = 0;
  const Shape shape = set_up(p, e, xs);
  if (shape == Shape::kSplit) {
    const Point split{xs, p[1].y};
    Point upper[3] = {p[0], p[1], split};
    Point lower[3] = {p[1], split, p[2]};
    walk_triangle(upper, width, height, draw_span, after_part);
    walk_triangle(lower, width, height, draw_span, after_part);
    return;
  }
  if (shape == Shape::kFlat) {
    clip_start(e);
    walk_rows(e, p[2].y, width, height, draw_span);
  }
  after_part(p);
}

void span(int32_t row, int32_t xl, int32_t xr, uint32_t colour, uint16_t mask) {
  draw_line(target_image, static_cast<float>(xl), static_cast<float>(row), static_cast<float>(xr),
            static_cast<float>(row), colour, kLineKind, mask, kAbsolute);
}

// The row mask of a pattern code; 0 means the row gets no span.
uint16_t pattern_mask(uint8_t pattern, int32_t row, int32_t xl) {
  const bool odd = (row & 1) != 0;
  const bool p = (((row >> 1) ^ xl) & 1) != 0;
  switch (pattern) {
    case kPatternGrate: return odd ? (p ? 0xAAAA : 0x5555) : kSolid;
    case kPatternInverseGrate: return odd ? (p ? 0x5555 : 0xAAAA) : 0;
    case kPatternGrill: return odd ? 0x3333 : 0xCCCC;
    case kPatternInverseGrill: return odd ? 0xCCCC : 0x3333;
    case kPatternGlass: return odd ? 0x6B6B : 0xD6D6;
    case kPatternInverseGlass: return odd ? 0xD6D6 : 0x6B6B;
    default: return 0;
  }
}

}  // namespace

void fill_triangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, uint32_t colour) {
  Point p[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  walk_triangle(
      p, render_width, render_height,
      // On one row every span would be the skipped 0..0 one: only the outline shows.
      [colour](int32_t row, int32_t xl, int32_t xr) {
        if (xl != 0 || xr != 0) span(row, xl, xr, colour, kSolid);
      },
      // The outline also covers the edge pixels the truncated steps leave out.
      [colour](const Point q[3]) {
        draw_line(target_image, q[0].x, q[0].y, q[1].x, q[1].y, colour, kLineKind, kSolid, kAbsolute);
        draw_line(target_image, 0, 0, q[2].x, q[2].y, colour, kLineKind, kSolid, kFirstFromPen);
        draw_line(target_image, 0, 0, q[0].x, q[0].y, colour, kLineKind, kSolid, kFirstFromPen);
      });
}

void fill_triangle_patterned(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, uint32_t colour,
                             uint8_t pattern) {
  if (pattern == kPatternTrans) return;
  Point p[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  walk_triangle(
      p, render_width, render_height,
      [colour, pattern](int32_t row, int32_t xl, int32_t xr) {
        const uint16_t mask = pattern_mask(pattern, row, xl);
        if (mask != 0) span(row, xl, xr, colour, mask);
      },
      // A patterned fill has no outline.
      [](const Point*) {});
}
