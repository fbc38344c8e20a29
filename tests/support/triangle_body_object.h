// A triangle body (tests/support/triangle_bodies.h) as shapetool's readers
// make a model: interchange metres, one face per triangle. For the tests and
// benchmarks that link shapetool.
#pragma once

#include <vector>

#include "shapetool/mesh.h"
#include "shapetool/units.h"
#include "tests/support/triangle_bodies.h"

// Triangle t takes material materials[t] (into the model's materials).
inline ImportObject object_of(const TriangleBody& body, const std::vector<int>& materials) {
  ImportObject o{"body", {}, {}, {}};
  for (const RecordVertex& v : body.vertices)
    o.vertices.push_back(to_interchange({double(v.x), double(v.y), double(v.z)}, kDefaultMetresPerUnit));
  for (size_t t = 0; t < body.triangles.size(); ++t) {
    o.faces.push_back({3, materials[t], static_cast<uint32_t>(o.corners.size()), 3});
    for (int c : body.triangles[t]) o.corners.push_back(static_cast<uint32_t>(c));
  }
  return o;
}
