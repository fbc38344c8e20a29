// The library loader and both clones over arbitrary archives. Input: the
// paint job, a byte that chooses how full the store starts, then the
// archive.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "scene/scene_store.h"
#include "track/shape_library.h"

namespace {

// The low two bits of fill pick the table that starts nearly full, the upper six how much room it
// keeps: 14 picks case 2 with amount 3, leaving 12 free vertices.
void start_store(uint8_t fill) {
  reset_scene_store();
  const int amount = fill >> 2;
  switch (fill & 3) {
    // Leaves one to four free shape slots.
    case 1: shape_count = static_cast<int16_t>(kMaxShapes - 1 - (amount & 3)); break;
    case 2: vertex_count = kMaxShapeVertices - 4 * amount; break;
    case 3: primitive_count = kMaxPrimitives - 4 * amount; break;
    default: break;
  }
  // Shapes counted but never loaded: empty, inside the tables.
  for (int s = 1; s <= shape_count; ++s) shapes[s] = ShapeEntry{1, 0, 1, 0, 5.0};
}

void check(bool condition) {
  if (!condition) std::abort();
}

// Tables count from 1, so a run ends at first + count - 1; an empty shape at 1 ends at 0 and
// passes even when its table is empty.
void check_store() {
  check(shape_count >= 0 && shape_count <= kMaxShapes);
  check(vertex_count >= 0 && vertex_count <= kMaxShapeVertices);
  check(primitive_count >= 0 && primitive_count <= kMaxPrimitives);
  for (int s = 1; s <= shape_count; ++s) {
    const ShapeEntry& e = shapes[s];
    check(e.num_vertices >= 0 && e.first_vertex >= 1 && e.first_vertex + e.num_vertices - 1 <= vertex_count);
    check(e.num_primitives >= 0 && e.first_primitive >= 1 &&
          e.first_primitive + e.num_primitives - 1 <= primitive_count);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 16) return 0;
  start_store(data[1]);
  // Taken after the prefill, so the check below counts just the shapes the load appended.
  const int16_t before = shape_count;
  const LibraryLoad load =
      load_shape_library_from_bytes(std::span<const uint8_t>(data + 2, size - 2), static_cast<int8_t>(data[0]));
  check(load.found && load.entries >= 0 && load.entries <= 100 && load.empty_entries <= load.entries);
  check(shape_count == before + load.entries);
  check_store();
  // An empty library on an empty store leaves no shape to clone.
  if (shape_count > 0) {
    clone_shape_sheared(shape_count);
    // Multiplying by 257 repeats the byte in both halves, 0x12 giving 0x1212; from 0x80 up the
    // result is negative.
    clone_shape_recoloured(shape_count, static_cast<int16_t>(data[0] * 257));
    check_store();
  }
  return 0;
}
