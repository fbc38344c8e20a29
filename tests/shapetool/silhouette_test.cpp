// compare_silhouettes against answers known from the shapes: boxes and
// squares laid on the pixel grid, so each figure is exact.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "shapetool/silhouette.h"

namespace {

using Mesh = std::vector<Point3>;

Mesh box(Point3 lo, Point3 hi) {
  const auto corner = [&](int k) { return Point3{k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]}; };
  // Two triangles per face, wound outwards.
  static constexpr int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  Mesh m;
  for (const auto& f : kFaces)
    for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) m.push_back(corner(k));
  return m;
}

const Mesh kCube = box({-100, -100, -100}, {100, 100, 100});

// A square on z = 0, split along the diagonal through (x0, y0).
Mesh square(double x0, double y0, double x1, double y1) {
  return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

Mesh moved(Mesh m, Point3 by) {
  for (auto& p : m)
    for (int a = 0; a < 3; ++a) p[a] += by[a];
  return m;
}

Mesh reversed(Mesh m) {
  for (size_t i = 0; i + 3 <= m.size(); i += 3) std::swap(m[i + 1], m[i + 2]);
  return m;
}

Mesh joined(std::vector<Mesh> parts) {
  Mesh m;
  for (const auto& p : parts) m.insert(m.end(), p.begin(), p.end());
  return m;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// First, so that a box taken over them would start from a NaN; the infinite
// one would stretch the box until no view had any pixels.
const Mesh kNonFinite = {{kNaN, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-kInf, 0, 0}, {1, 1e9, 0}, {0, 0, kInf}};

struct Case {
  const char* name;
  Mesh original, result;
  SilhouetteFigures expected;
};

const Case kCases[] = {
    {"identical", kCube, kCube, {1, 1, 1}},
    {"half in x", kCube, box({-50, -100, -100}, {50, 100, 100}), {0.5, 1, 0.5}},
    {"half outside the box in x", kCube, moved(kCube, {100, 0, 0}), {0.5, 1, 0.5}},
    {"outside the box", kCube, moved(kCube, {300, 300, 300}), {0, 0, 0}},
    {"empty result", kCube, {}, {0, 0, 0}},
    {"both empty", {}, {}, {1, 1, 1}},
    {"wound the other way", square(-100, -100, 100, 100), reversed(square(-100, -100, 100, 100)), {1, 1, 1}},
    {"flat, half of it", square(-100, -100, 100, 100), square(-50, -100, 50, 100), {1, 1, 0.5}},
    // Pixel centres lie on both diagonals: each is covered from both sides.
    {"split along the other diagonal", square(0, 0, 256, 256), square(256, 0, 0, 256), {1, 1, 1}},
    {"one of three separate parts",
     joined({box({0, 0, 0}, {1, 1, 1}), box({1.5, 1.5, 1.5}, {2.5, 2.5, 2.5}), box({3, 3, 3}, {4, 4, 4})}),
     box({0, 0, 0}, {1, 1, 1}),
     {1.0 / 3, 1.0 / 3, 1.0 / 3}},
    {"all separate parts", joined({box({0, 0, 0}, {1, 1, 1}), box({3, 3, 3}, {4, 4, 4})}),
     joined({box({3, 3, 3}, {4, 4, 4}), box({0, 0, 0}, {1, 1, 1})}),
     {1, 1, 1}},
    {"non-finite corners left out", joined({kNonFinite, kCube}), joined({kNonFinite, box({-50, -100, -100}, {50, 100, 100})}),
     {0.5, 1, 0.5}},
};

TEST(Silhouette, KnownFigures) {
  // Every case lies on pixel edges; half a pixel row is far more than any
  // rounding, and less than one row or column gained or lost.
  const double tolerance = 0.5 / kSilhouettePixels;
  for (const Case& c : kCases) {
    const SilhouetteFigures f = compare_silhouettes(c.original, c.result);
    EXPECT_NEAR(f.front, c.expected.front, tolerance) << c.name;
    EXPECT_NEAR(f.side, c.expected.side, tolerance) << c.name;
    EXPECT_NEAR(f.top, c.expected.top, tolerance) << c.name;
  }
}

}  // namespace
