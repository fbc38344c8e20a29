// The car loader over arbitrary archives. Input: the paint job, a byte that
// chooses how full the store starts (so the capacity checks are reached),
// then the archive.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "scene/scene_store.h"
#include "scene/shape_loader.h"

namespace {

// The low two bits of `fill` pick the count to raise and the upper six say how much room is left:
// 10 gives case 2 and an amount of 2, so the vertices are two short of full. Shapes use only the
// amount's lowest bit: full, or one free.
void start_store(uint8_t fill) {
  reset_scene_store();
  const int amount = fill >> 2;
  switch (fill & 3) {
    case 1: shape_count = static_cast<int16_t>(kMaxShapes - (amount & 1)); break;
    case 2: vertex_count = kMaxShapeVertices - amount; break;
    case 3: primitive_count = kMaxPrimitives - amount; break;
    default: break;
  }
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 16) return 0;
  start_store(data[1]);
  const int16_t shapes_before = shape_count;
  const int32_t vertices_before = vertex_count;
  const int32_t primitives_before = primitive_count;

  const LoadStatus status = load_car_shape_from_bytes(std::span<const uint8_t>(data + 2, size - 2), data[0]);
  if (status != LoadStatus::ok) {
    // A refused archive must leave all three counts as they were, even if it fails halfway.
    check(shape_count == shapes_before && vertex_count == vertices_before && primitive_count == primitives_before);
    return 0;
  }
  check(shape_count == shapes_before + 1 && shape_count <= kMaxShapes);
  check(vertex_count <= kMaxShapeVertices && primitive_count <= kMaxPrimitives);
  const ShapeEntry& s = shapes[shape_count];
  // The tables count from 1, so the new shape's entries begin one past the old count.
  check(s.first_vertex == vertices_before + 1 && s.num_vertices == vertex_count - vertices_before);
  check(s.first_primitive == primitives_before + 1 && s.num_primitives == primitive_count - primitives_before);
  for (int32_t k = s.first_primitive; k <= primitive_count; ++k) {
    const Primitive& p = primitives[k];
    check(p.front_material >= 0 && p.front_material <= 255);
    // The back either has no material of its own, -1, or repeats the front's.
    check(p.back_material == -1 || p.back_material == p.front_material);
    check(p.type < 4 || p.type > 10);
  }
  return 0;
}
