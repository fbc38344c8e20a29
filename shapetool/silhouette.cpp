#include "shapetool/silhouette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Each view is a square of kSilhouettePixels stretched to the box's two
// extents. Stretching an axis leaves intersection over union as it is, so
// nothing is lost by it, and a long, low car keeps as many rows for its
// height as columns for its length.
constexpr int kPixels = kSilhouettePixels;

struct View {
  int across, up;  // archive axes
};
constexpr View kViews[3] = {{0, 2}, {1, 2}, {0, 1}};  // front, side, top

constexpr uint8_t kOriginal = 1, kResult = 2;

struct Box {
  Point3 lo, hi;
};

// File units to pixels on one view.
struct ViewMap {
  double lo_across, lo_up, scale_across, scale_up;
};

bool finite_corners(const Point3* t) {
  for (int k = 0; k < 3; ++k)
    for (double c : t[k])
      if (!std::isfinite(c)) return false;
  return true;
}

bool box_of(std::span<const Point3> triangles, Box& box) {
  bool any = false;
  for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
    if (!finite_corners(&triangles[i])) continue;
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) {
        const double c = triangles[i + k][a];
        box.lo[a] = any ? std::min(box.lo[a], c) : c;
        box.hi[a] = any ? std::max(box.hi[a], c) : c;
      }
    any = true;
  }
  return any;
}

bool scale_of(double lo, double hi, double& scale) {
  scale = kPixels / (hi - lo);
  return hi > lo && std::isfinite(scale);
}

// False when the box has no area in the view.
bool view_map(const Box& box, View v, ViewMap& m) {
  m.lo_across = box.lo[v.across];
  m.lo_up = box.lo[v.up];
  return scale_of(box.lo[v.across], box.hi[v.across], m.scale_across) &&
         scale_of(box.lo[v.up], box.hi[v.up], m.scale_up);
}

// One edge, always evaluated from its lesser end to its greater, so the two
// triangles that share it get exactly opposite values and a pixel centre on
// it is covered by at least one of them whatever the rounding.
struct Edge {
  double x, y, dx, dy, sign;
  double at(double px, double py) const { return sign * (dx * (py - y) - dy * (px - x)); }
};

Edge edge(const double* a, const double* b, double orientation) {
  const bool forward = a[0] < b[0] || (a[0] == b[0] && a[1] < b[1]);
  const double* lo = forward ? a : b;
  const double* hi = forward ? b : a;
  return {lo[0], lo[1], hi[0] - lo[0], hi[1] - lo[1], forward ? orientation : -orientation};
}

// The pixels whose centres (i + 0.5) lie in [lo, hi], clipped to the view.
int first_pixel(double lo) {
  const double c = std::ceil(lo - 0.5);
  return c > 0 ? (c < kPixels ? static_cast<int>(c) : kPixels) : 0;
}
int last_pixel(double hi) {
  const double c = std::floor(hi - 0.5);
  return c < kPixels - 1 ? (c > -1 ? static_cast<int>(c) : -1) : kPixels - 1;
}

void draw(const Point3* t, const ViewMap& m, View v, uint8_t bit, uint8_t* pixels) {
  double p[3][2];
  for (int k = 0; k < 3; ++k) {
    p[k][0] = (t[k][v.across] - m.lo_across) * m.scale_across;
    p[k][1] = (t[k][v.up] - m.lo_up) * m.scale_up;
  }
  const int x0 = first_pixel(std::min({p[0][0], p[1][0], p[2][0]}));
  const int x1 = last_pixel(std::max({p[0][0], p[1][0], p[2][0]}));
  const int y0 = first_pixel(std::min({p[0][1], p[1][1], p[2][1]}));
  const int y1 = last_pixel(std::max({p[0][1], p[1][1], p[2][1]}));
  if (x0 > x1 || y0 > y1) return;
  const double area = edge(p[0], p[1], 1).at(p[2][0], p[2][1]);
  if (!(area > 0) && !(area < 0)) return;
  const double orientation = area > 0 ? 1 : -1;
  const Edge e[3] = {edge(p[0], p[1], orientation), edge(p[1], p[2], orientation), edge(p[2], p[0], orientation)};
  for (int y = y0; y <= y1; ++y) {
    const double cy = y + 0.5;
    // Edge::at with its row's part taken out: the same operations, so the
    // same values, in a loop without branches.
    double r[3];
    for (int k = 0; k < 3; ++k) r[k] = e[k].dx * (cy - e[k].y);
    uint8_t* row = pixels + static_cast<size_t>(y) * kPixels;
    for (int x = x0; x <= x1; ++x) {
      const double cx = x + 0.5;
      const bool inside = (e[0].sign * (r[0] - e[0].dy * (cx - e[0].x)) >= 0) &
                          (e[1].sign * (r[1] - e[1].dy * (cx - e[1].x)) >= 0) &
                          (e[2].sign * (r[2] - e[2].dy * (cx - e[2].x)) >= 0);
      row[x] |= static_cast<uint8_t>(bit * inside);
    }
  }
}

void draw_all(std::span<const Point3> triangles, const ViewMap& m, View v, uint8_t bit, uint8_t* pixels) {
  for (size_t i = 0; i + 3 <= triangles.size(); i += 3)
    if (finite_corners(&triangles[i])) draw(&triangles[i], m, v, bit, pixels);
}

// A view that neither covers has nothing to tell apart: 1, as it is for a
// view in which the original's box has no area (a flat model seen edge on).
double overlap(const uint8_t* pixels) {
  int both = 0, either = 0;
  for (int i = 0; i < kPixels * kPixels; ++i) {
    both += pixels[i] == (kOriginal | kResult);
    either += pixels[i] != 0;
  }
  return either == 0 ? 1.0 : static_cast<double>(both) / either;
}

}  // namespace

SilhouetteFigures compare_silhouettes(std::span<const Point3> original, std::span<const Point3> result) {
  double figures[3] = {1, 1, 1};
  Box box;
  if (box_of(original, box)) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kPixels) * kPixels);
    for (int i = 0; i < 3; ++i) {
      ViewMap m;
      if (!view_map(box, kViews[i], m)) continue;
      std::fill(pixels.begin(), pixels.end(), 0);
      draw_all(original, m, kViews[i], kOriginal, pixels.data());
      draw_all(result, m, kViews[i], kResult, pixels.data());
      figures[i] = overlap(pixels.data());
    }
  }
  return {figures[0], figures[1], figures[2]};
}
