/*
 * Puts the shape store in a known state for tests and checks that its entries stay consistent.
 */
#include "tests/support/shape_tables.h"

#include <cstring>

#include "scene/scene_store.h"

void clear_shape_tables() {
  std::memset(shape_vertices, 0, sizeof shape_vertices);
  std::memset(primitives, 0, sizeof primitives);
  std::memset(shapes, 0, sizeof shapes);
  reset_shapes();
}

bool shape_ranges_valid() {
  if (shape_count < 0 || shape_count > kMaxShapes) return false;
  if (vertex_count < 0 || vertex_count > kMaxShapeVertices) return false;
  if (primitive_count < 0 || primitive_count > kMaxPrimitives) return false;
  for (int s = 1; s <= shape_count; ++s) {
    const ShapeEntry& e = shapes[s];
    if (e.num_vertices < 0 || e.num_primitives < 0) return false;
    // Ranges are 1-based with an inclusive end, so an empty shape passes when it starts one past
    // the used part: first 3 with 0 vertices ends at 2.
    if (e.first_vertex < 1 || e.first_vertex + e.num_vertices - 1 > vertex_count) return false;
    if (e.first_primitive < 1 || e.first_primitive + e.num_primitives - 1 > primitive_count) return false;
  }
  return true;
}

ShapeCounters shape_counters() { return ShapeCounters{shape_count, vertex_count, primitive_count}; }
