// Closed bodies of many triangles on few vertices, in file units, for the
// fan packing's tests and benchmarks. Each triangle's corners run
// counter-clockwise seen from outside, as interchange files list them (a
// record lists them the other way round).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scene/shape_record.h"

struct TriangleBody {
  std::vector<RecordVertex> vertices;
  std::vector<std::array<int, 3>> triangles;
};

// An ellipsoid of `rings` bands from pole to pole and `segments` around:
// 2 + (rings - 1) * segments vertices, 2 * (rings - 1) * segments triangles.
TriangleBody ellipsoid_body(int rings, int segments, RecordVertex centre, RecordVertex radii);

// A torus of around x across vertices about the vertical through `centre`,
// each vertex the hub of a ring of eight triangles to its eight neighbours:
// 8 * around * across triangles, so the surface is covered four times over
// and a record holds them only as fans of ten corners.
TriangleBody torus_rings(int around, int across, RecordVertex centre, int major, int minor);
