// The scene store: fixed-capacity global tables of shapes, materials, placed
// objects and cars, the working tables of the instance being drawn, and the
// render settings. Tables are indexed from 1 (entry 0 is never used), the
// material table from 0. Everything starts zeroed; the tables are plain
// statics so that a run touches only the pages it fills.
#pragma once

#include <algorithm>
#include <cstdint>

struct ImageHeader;  // drawing-surface image (raster/surface.h)

inline constexpr int32_t kMaxShapeVertices = 100000;
inline constexpr int32_t kMaxPrimitives = 100000;
inline constexpr int16_t kMaxShapes = 512;
inline constexpr int kMaterialCount = 257;  // indices 0 to 256
inline constexpr int kLoadedMaterials = 129;  // 0 to 128 come from the file
inline constexpr int16_t kMaxObjects = 1000;
inline constexpr int16_t kMaxCars = 30;
inline constexpr int16_t kMaxWorkVertices = 15000;
inline constexpr int16_t kMaxWorkPrimitives = 15000;

// Primitive types as stored.
inline constexpr int8_t kPoint = 1;
inline constexpr int8_t kLine = 2;
inline constexpr int8_t kTriangle = 3;
inline constexpr int8_t kSphere = 11;
inline constexpr int8_t kWheel = 12;

struct ShapeVertex {
  double x;
  double y;
  double z;
};

struct ShapeEntry {
  int32_t first_vertex;
  int16_t num_vertices;
  int32_t first_primitive;
  int16_t num_primitives;
  double centre_height;
};

struct Primitive {
  int8_t type;
  int32_t vertex[6];  // vertex[k - 1] is vertex k, counted from 1 in its shape
  int16_t front_material;
  int16_t back_material;  // -1: one-sided
  int8_t layer;
  int8_t shade;
  int8_t facing;  // -1 front seen (or not a triangle), 0 back seen
};

struct SceneObject {
  double x;
  double y;
  double z;
  double distance;
  double yaw;
  int16_t shape;
};

struct CarObject {
  double x;
  double y;
  double z;
  double distance;
  double yaw;
  double pitch;
  double roll;
  int16_t shape;
  int16_t car_id;
};

struct WorkVertex {
  double x;
  double y;
  double z;
};

inline constexpr int kLowestShade = -8;
inline constexpr int kHighestShade = 8;
inline constexpr int kShadeCount = kHighestShade - kLowestShade + 1;

// Pattern codes.
inline constexpr uint8_t kPatternSolid = 0;
inline constexpr uint8_t kPatternGrate = 1;
inline constexpr uint8_t kPatternInverseGrate = 2;
inline constexpr uint8_t kPatternGrill = 3;
inline constexpr uint8_t kPatternInverseGrill = 4;
inline constexpr uint8_t kPatternGlass = 5;
inline constexpr uint8_t kPatternInverseGlass = 6;
inline constexpr uint8_t kPatternTrans = 7;

struct Material {
  uint32_t colour[kShadeCount];  // colour[shade - kLowestShade]
  uint8_t pattern;
};

inline bool shade_exists(int shade) { return shade >= kLowestShade && shade <= kHighestShade; }
inline uint32_t material_colour(const Material& m, int shade) { return m.colour[shade - kLowestShade]; }

extern ShapeVertex shape_vertices[kMaxShapeVertices + 1];
extern int32_t vertex_count;
extern Primitive primitives[kMaxPrimitives + 1];
extern int32_t primitive_count;
extern ShapeEntry shapes[kMaxShapes + 1];
extern int16_t shape_count;
extern Material materials[kMaterialCount];
extern SceneObject objects[kMaxObjects + 1];
extern int16_t object_count;
extern CarObject cars[kMaxCars + 1];
extern int16_t car_count;
extern WorkVertex work_vertices[kMaxWorkVertices + 1];
extern int16_t work_vertex_count;
extern Primitive work_primitives[kMaxWorkPrimitives + 1];
extern int16_t work_primitive_count;

// True for the index of a loaded shape.
inline bool shape_exists(int32_t index) { return index >= 1 && index <= shape_count && index <= kMaxShapes; }

// Vertex k of the working table. The loaders take vertex indices from the
// file unchecked, so a primitive may name any index: one outside the table
// reads as the origin rather than as memory beyond it. Indices inside the
// table read whatever the entry holds, stale or not.
inline WorkVertex work_vertex(int32_t k) {
  if (k < 1 || k > kMaxWorkVertices) return WorkVertex{0.0, 0.0, 0.0};
  return work_vertices[k];
}

// The counters as loop bounds, kept within the tables whatever was stored.
inline int32_t live_work_vertex_count() { return std::clamp<int32_t>(work_vertex_count, 0, kMaxWorkVertices); }
inline int32_t live_work_primitive_count() {
  return std::clamp<int32_t>(work_primitive_count, 0, kMaxWorkPrimitives);
}

extern int16_t render_width;
extern int16_t render_height;
extern ImageHeader* target_image;
inline constexpr int8_t kDefaultDrawWheels = -1;
inline constexpr int16_t kDefaultDrawDistance = 5000;
extern int8_t draw_wheels;
extern int16_t draw_distance;

// Vertex, primitive and shape counters back to 0; nothing else is cleared.
void reset_shapes();

// Every table and counter back to how a new process finds it, and the draw
// settings to their defaults, so that a job reads nothing an earlier job
// left. Only the entries ever used are cleared, so a new process still
// touches only the pages it fills. The render size and the target image are
// the job's own inputs and stay.
void reset_scene_store();

// Empties the working tables for the next instance.
void begin_work_instance();

// True when one more shape with this many vertices and primitives fits.
// Loaders check before they write, so a shape that would not fit is refused
// whole and no table is written past its end.
bool shape_fits(int64_t vertices, int64_t primitives);

// The next object or car entry, raised counter included; nullptr (and no
// change) when the table is full.
SceneObject* append_object();
CarObject* append_car();
