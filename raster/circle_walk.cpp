#include "raster/circle_walk.h"

#include <algorithm>

#include "raster/pixel_draw.h"
#include "raster/surface_internal.h"

namespace {

// Radii beyond this are drawn at this radius: it keeps the circle's decision
// values (about radius^4) within 128 bits. No image comes near it.
constexpr double kRadiusLimit = 1073741824.0;  // 2^30

// The circle walk starts on the centre row at x = a and takes, per round, a
// row step while its decision value r is positive and then a column step
// while r is not. After i column and j row steps r has the closed form below,
// rising in i (over 0..ta) and falling in j. Hence the walk leaves row j at
// g(j), the first i with r(i, j) > 0, and enters row j + 1 at g(j), or one
// column further when r(g(j), j + 1) <= 0, that is when g(j + 1) > g(j). The
// first span on a row is the one that counts, so each row reached is drawn
// once from g(j - 1) and g(j), and only rows inside the target are visited.
struct CircleWalk {
  i128 aq;
  i128 bq;
  i128 r0;
  int64_t ta;  // column steps until the walk ends

  i128 value(int64_t i, int64_t j) const {
    return r0 - aq * j * (j + 1) + 2 * r0 * i - bq * i * (i + 1);
  }

  // g(j), given that r(i, j) <= 0 for every i below lo; ta when no i < ta has r > 0.
  int64_t leave(int64_t j, int64_t lo) const {
    if (lo >= ta || value(lo, j) > 0) return std::min(lo, ta);
    int64_t below = lo;  // r <= 0 here
    int64_t above = ta;  // r > 0 here, or the end of the walk
    for (int64_t step = 1; below + step < ta; step *= 2) {
      if (value(below + step, j) > 0) {
        above = below + step;
        break;
      }
      below += step;
    }
    while (above - below > 1) {
      const int64_t mid = below + (above - below) / 2;
      if (value(mid, j) > 0) {
        above = mid;
      } else {
        below = mid;
      }
    }
    return above;
  }

  // The last row step of the walk: the first j with g(j) = ta.
  int64_t last_row() const {
    int64_t lo = 0;  // g(0) = 0 < ta
    int64_t hi = 2 * ta + 2;
    while (value(ta - 1, hi) > 0) hi *= 2;
    while (hi - lo > 1) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (value(ta - 1, mid) > 0) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return hi;
  }
};

}  // namespace

void fill_circle(Image* target, float cx, float cy, float radius, uint32_t colour) {
  if (!(radius > 0.0f)) return;
  const std::optional<Painter> drawing = begin_drawing(target, cx, cy, colour);
  if (!drawing) return;
  const Painter& paint = *drawing;
  const int64_t icx = round_coordinate(cx);
  const int64_t icy = round_coordinate(cy);
  // The set-up is in double precision from the float radius, then truncated.
  const double a = std::min(static_cast<double>(radius), kRadiusLimit);
  const double b = a;
  const auto x_left = static_cast<int64_t>(static_cast<double>(icx) - a);
  const auto x_right = static_cast<int64_t>(static_cast<double>(icx) + a);
  paint.clipped_run(icy, x_left, x_right);

  CircleWalk walk;
  walk.aq = static_cast<int64_t>(a * a);
  walk.bq = static_cast<int64_t>(b * b);
  walk.r0 = static_cast<i128>(a * static_cast<double>(walk.bq));
  walk.ta = static_cast<int64_t>(a);
  if (walk.ta == 0) return;
  const int64_t last = walk.last_row();

  // Row steps j whose row icy + j or icy - j lies inside the target.
  auto rows = [&](int64_t j0, int64_t j1) {
    j0 = std::max<int64_t>(j0, 1);
    j1 = std::min(j1, last);
    if (j0 > j1) return;
    int64_t g_prev = walk.leave(j0 - 1, 0);
    for (int64_t j = j0; j <= j1; ++j) {
      const int64_t g = walk.leave(j, g_prev);
      const int64_t i = g > g_prev ? g_prev + 1 : g_prev;
      paint.clipped_run(icy + j, x_left + i, x_right - i);
      paint.clipped_run(icy - j, x_left + i, x_right - i);
      g_prev = g;
    }
  };
  const int64_t below0 = -icy;
  const int64_t below1 = paint.height - 1 - icy;
  const int64_t above0 = icy - (paint.height - 1);
  const int64_t above1 = icy;
  if (std::max(below0, above0) <= std::min(below1, above1) + 1) {
    rows(std::min(below0, above0), std::max(below1, above1));
  } else {
    rows(below0, below1);
    rows(above0, above1);
  }
}
