// Triangles packed into fan polygons. The loader draws polygon
// (v, a, b, c, ...) as the triangles (v, a, b), (v, b, c), ..., so a chain
// of neighbouring triangles around one vertex is one primitive drawing the
// same pictures, and a closed body of 255 vertices, about 500 triangles,
// fits the 255 primitives of a record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "scene/shape_record.h"

struct FanTriangle {
  std::array<int, 3> corners;  // in the record's winding
  uint32_t key;  // only triangles of one key share a fan (their flags and material)
};

struct Fan {
  uint32_t first;  // the lowest index among its triangles
  uint32_t key;
  int count;  // corners, 3 to kMostPolygonCorners
  std::array<int, kMostPolygonCorners> corners;  // the shared vertex first
};

// Every triangle in exactly one fan, turned so that the shared vertex comes
// first, its winding kept; the fans in the order of their first triangles.
// Greedy (the vertex with the most triangles left of one key first) and
// the same for the same triangles on every run.
std::vector<Fan> pack_fans(std::span<const FanTriangle> triangles);
