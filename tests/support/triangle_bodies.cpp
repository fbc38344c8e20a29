/*
 * Makes the vertex and triangle lists of an ellipsoid and a torus from angles. Vertices are
 * computed in doubles and rounded to whole units as they are stored; triangles are index triples
 * into that list, found by a local `at` that wraps around the seam. The order in which corners are
 * first listed does not matter, because face_out then turns each triangle outward using the stored
 * vertices.
 */
#include "tests/support/triangle_bodies.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

using Point = std::array<double, 3>;

// lround takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The results must fit
// 16 bits, -32768 to 32767.
RecordVertex rounded(const Point& p) {
  return {static_cast<int16_t>(std::lround(p[0])), static_cast<int16_t>(std::lround(p[1])),
          static_cast<int16_t>(std::lround(p[2]))};
}

Point as_point(const RecordVertex& v) { return {double(v.x), double(v.y), double(v.z)}; }

// Turns the triangle's corners counter-clockwise seen from outside, which
// is away from `inside`.
void face_out(const TriangleBody& body, std::array<int, 3>& t, const Point& inside) {
  const Point a = as_point(body.vertices[static_cast<size_t>(t[0])]);
  const Point b = as_point(body.vertices[static_cast<size_t>(t[1])]);
  const Point c = as_point(body.vertices[static_cast<size_t>(t[2])]);
  const Point u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const Point n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  // n is the cross product of two edges; a negative dot product with the way from `inside` to
  // corner a means it points inward, and swapping two corners reverses it. Zero leaves the order
  // alone.
  const double out = n[0] * (a[0] - inside[0]) + n[1] * (a[1] - inside[1]) + n[2] * (a[2] - inside[2]);
  if (out < 0) std::swap(t[1], t[2]);
}

}  // namespace

TriangleBody ellipsoid_body(int rings, int segments, RecordVertex centre, RecordVertex radii) {
  TriangleBody body;
  const Point c = as_point(centre), r = as_point(radii);
  body.vertices.push_back(rounded({c[0], c[1], c[2] + r[2]}));
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const double theta = std::numbers::pi * i / rings, phi = 2 * std::numbers::pi * j / segments;
      body.vertices.push_back(rounded({c[0] + r[0] * std::sin(theta) * std::cos(phi),
                                       c[1] + r[1] * std::sin(theta) * std::sin(phi), c[2] + r[2] * std::cos(theta)}));
    }
  body.vertices.push_back(rounded({c[0], c[1], c[2] - r[2]}));
  const int south = static_cast<int>(body.vertices.size()) - 1;
  // Vertex 0 is the top pole and the rings follow from 1. With 4 segments, at(2, 3) is 8 and at(2,
  // 4) wraps to 5.
  auto at = [&](int ring, int step) { return 1 + (ring - 1) * segments + step % segments; };
  for (int j = 0; j < segments; ++j) {
    body.triangles.push_back({0, at(1, j), at(1, j + 1)});
    // Splits each quad between neighbouring rings in two; with rings = 2 there are none and the
    // two pole caps meet.
    for (int i = 1; i + 1 < rings; ++i) {
      body.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      body.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
    body.triangles.push_back({south, at(rings - 1, j + 1), at(rings - 1, j)});
  }
  for (auto& t : body.triangles) face_out(body, t, c);
  return body;
}

TriangleBody torus_rings(int around, int across, RecordVertex centre, int major, int minor) {
  TriangleBody body;
  const Point c = as_point(centre);
  auto angle = [](int k, int n) { return 2 * std::numbers::pi * k / n; };
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      const double u = angle(i, around), v = angle(j, across), reach = major + minor * std::cos(v);
      body.vertices.push_back(rounded({c[0] + reach * std::cos(u), c[1] + reach * std::sin(u), c[2] + minor * std::sin(v)}));
    }
  // Adding the count first keeps the index from going negative: with around = 8, i = -1 gives 7.
  auto at = [&](int i, int j) { return ((i + around) % around) * across + (j + across) % across; };
  // The eight neighbours in turn around the hub.
  constexpr int kRing[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      // Inside is the middle of the tube at the hub.
      const double u = angle(i, around);
      // The torus centre would not do as the inside point, since the surface nearest the axis
      // faces it.
      const Point tube{c[0] + major * std::cos(u), c[1] + major * std::sin(u), c[2]};
      for (int k = 0; k < 8; ++k) {
        const auto& n = kRing[k];
        const auto& m = kRing[(k + 1) % 8];
        std::array<int, 3> t{at(i, j), at(i + n[0], j + n[1]), at(i + m[0], j + m[1])};
        face_out(body, t, tube);
        body.triangles.push_back(t);
      }
    }
  return body;
}
