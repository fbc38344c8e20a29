/*
 * Defines the scene's global tables with their counters and the few functions that check or raise
 * them. Where entries are indexed from 1, a counter is also the index of the last used entry.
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
int8_t draw_wheels = -1;
int16_t draw_distance = 5000;

void reset_shapes() {
  vertex_count = 0;
  primitive_count = 0;
  shape_count = 0;
}

bool shape_fits(int64_t vertices, int64_t primitives_needed) {
  // The sums are 64-bit, so they cannot wrap at the 32-bit limit.
  return shape_count < kMaxShapes && vertices >= 0 && primitives_needed >= 0 &&
         vertex_count + vertices <= kMaxShapeVertices &&
         primitive_count + primitives_needed <= kMaxPrimitives;
}

SceneObject* append_object() {
  if (object_count >= kMaxObjects) return nullptr;
  // The entry may still hold old values; the caller fills it.
  return &objects[++object_count];
}

CarObject* append_car() {
  if (car_count >= kMaxCars) return nullptr;
  return &cars[++car_count];
}
