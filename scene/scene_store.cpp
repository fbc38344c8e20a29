/*
 * Hands out entries in the global scene tables by raising counters, and empties the tables again.
 * Dropping the shapes or starting an instance only sets counters to 0, so the highest counts
 * reached are first kept in g_used. A full reset clears the tables up to those marks. Shape
 * loaders ask shape_fits and raise the counters themselves, while objects and cars are checked and
 * counted in one call.
 */
#include "scene/scene_store.h"

ShapeVertex shape_vertices[kMaxShapeVertices + 1];
int32_t vertex_count;
Primitive primitives[kMaxPrimitives + 1];
int32_t primitive_count;
ShapeEntry shapes[kMaxShapes + 1];
int16_t shape_count;
Material materials[kMaterialCount];
SceneObject objects[kMaxObjects + 1];
int16_t object_count;
CarObject cars[kMaxCars + 1];
int16_t car_count;
WorkVertex work_vertices[kMaxWorkVertices + 1];
int16_t work_vertex_count;
Primitive work_primitives[kMaxWorkPrimitives + 1];
int16_t work_primitive_count;

int16_t render_width = 480;
int16_t render_height = 320;
ImageHeader* target_image = nullptr;
int8_t draw_wheels = kDefaultDrawWheels;
int16_t draw_distance = kDefaultDrawDistance;

namespace {

// The highest entry each table has held since the last store reset: the
// counters fall back to 0 at every shape reset and every instance, and what
// lies above them may still be read (a primitive names any vertex index).
struct UsedExtent {
  int32_t vertices;
  int32_t primitives;
  int32_t shapes;
  int32_t objects;
  int32_t cars;
  int32_t work_vertices;
  int32_t work_primitives;
};
UsedExtent g_used{};

// A mark never falls here: with 12 noted, a count of 5 leaves 12. The clamp matters because
// clear_entries takes the mark unchecked as the end of its range.
void note(int32_t& mark, int32_t count, int32_t capacity) { mark = std::max(mark, std::clamp(count, 0, capacity)); }

template <typename Record>
void clear_entries(Record* table, int32_t used) {
  std::fill(table + 1, table + used + 1, Record{});
}

}  // namespace

void reset_shapes() {
  note(g_used.vertices, vertex_count, kMaxShapeVertices);
  note(g_used.primitives, primitive_count, kMaxPrimitives);
  note(g_used.shapes, shape_count, kMaxShapes);
  vertex_count = 0;
  primitive_count = 0;
  shape_count = 0;
}

void begin_work_instance() {
  note(g_used.work_vertices, work_vertex_count, kMaxWorkVertices);
  note(g_used.work_primitives, work_primitive_count, kMaxWorkPrimitives);
  work_vertex_count = 0;
  work_primitive_count = 0;
}

void reset_scene_store() {
  // These two calls note the counters still standing, so they come before the clearing; the marks
  // drop to 0 only after it.
  reset_shapes();
  begin_work_instance();
  note(g_used.objects, object_count, kMaxObjects);
  note(g_used.cars, car_count, kMaxCars);
  clear_entries(shape_vertices, g_used.vertices);
  clear_entries(primitives, g_used.primitives);
  clear_entries(shapes, g_used.shapes);
  clear_entries(objects, g_used.objects);
  clear_entries(cars, g_used.cars);
  clear_entries(work_vertices, g_used.work_vertices);
  clear_entries(work_primitives, g_used.work_primitives);
  g_used = UsedExtent{};
  object_count = 0;
  car_count = 0;
  draw_wheels = kDefaultDrawWheels;
  draw_distance = kDefaultDrawDistance;
}

bool shape_fits(int64_t vertices, int64_t primitives_needed) {
  // With 99990 vertices stored, 10 more fit and 11 do not. Negative requests are refused, as they
  // would slip under the limits.
  return shape_count < kMaxShapes && vertices >= 0 && primitives_needed >= 0 &&
         vertex_count + vertices <= kMaxShapeVertices &&
         primitive_count + primitives_needed <= kMaxPrimitives;
}

SceneObject* append_object() {
  if (object_count >= kMaxObjects) return nullptr;
  // Raised first, so entry 1 is the first handed out. Fields the caller does not set keep their
  // earlier values.
  return &objects[++object_count];
}

CarObject* append_car() {
  if (car_count >= kMaxCars) return nullptr;
  return &cars[++car_count];
}
