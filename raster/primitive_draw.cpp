#include "raster/primitive_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/surface.h"
#include "raster/triangle_fill.h"
#include "scene/scene_store.h"

namespace {

bool material_exists(int index) { return index >= 0 && index < kMaterialCount; }

// Nearest integer, ties to even, wrapped to 16 bits. fmod is exact, so a
// coordinate far off the image wraps as an integer would instead of
// overflowing the conversion.
int16_t pixel16(double v) {
  const double r = std::nearbyint(v);
  if (!std::isfinite(r)) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(std::fmod(r, 65536.0))));
}

// The surface takes floats: the nearest float of each double.
float f(double v) { return static_cast<float>(v); }

// The distance between two vertices in pixel x, pixel y and camera depth.
double radius_between(const WorkVertex& a, const WorkVertex& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void draw_triangle(const Primitive& prim) {
  int side = prim.front_material;
  if (prim.facing == 0) {
    if (!back_is_drawn(prim.back_material)) return;
    side = prim.back_material;
  }
  if (!material_exists(prim.front_material) || !material_exists(side) || !shade_exists(prim.shade)) return;
  const uint32_t colour = material_colour(materials[side], prim.shade);
  // A back face keeps the front's pattern.
  const uint8_t pattern = materials[prim.front_material].pattern;
  const WorkVertex p1 = work_vertex(prim.vertex[0]);
  const WorkVertex p2 = work_vertex(prim.vertex[1]);
  const WorkVertex p3 = work_vertex(prim.vertex[2]);
  const int16_t x1 = pixel16(p1.x), y1 = pixel16(p1.y);
  const int16_t x2 = pixel16(p2.x), y2 = pixel16(p2.y);
  const int16_t x3 = pixel16(p3.x), y3 = pixel16(p3.y);
  if (pattern == kPatternSolid)
    fill_triangle(x1, y1, x2, y2, x3, y3, colour);
  else
    fill_triangle_patterned(x1, y1, x2, y2, x3, y3, colour, pattern);
}

void draw_primitive(const Primitive& prim) {
  if (prim.type == kTriangle) {
    draw_triangle(prim);
    return;
  }
  const int front = prim.front_material;
  if (!material_exists(front)) return;
  const uint32_t colour = material_colour(materials[front], 0);
  const WorkVertex p1 = work_vertex(prim.vertex[0]);
  switch (prim.type) {
    case kPoint:
      set_pixel(target_image, f(p1.x), f(p1.y), colour);
      break;
    case kLine: {
      const WorkVertex p2 = work_vertex(prim.vertex[1]);
      draw_line(target_image, f(p1.x), f(p1.y), f(p2.x), f(p2.y), colour, kLineKind, kSolid, kAbsolute);
      break;
    }
    case kSphere:
      fill_circle(target_image, f(p1.x), f(p1.y), f(radius_between(p1, work_vertex(prim.vertex[1]))), colour);
      break;
    case kWheel: {
      if (draw_wheels == 0) break;
      double radius = radius_between(p1, work_vertex(prim.vertex[1]));
      fill_circle(target_image, f(p1.x), f(p1.y), f(radius), colour);
      const int hub = hub_material(front);
      if (hub < 0) break;
      radius = radius * kHubRatio;
      fill_circle(target_image, f(p1.x), f(p1.y), f(radius), material_colour(materials[hub], 0));
      break;
    }
    default:
      break;
  }
}

}  // namespace

int hub_material(int tyre_material) { return material_exists(tyre_material + 2) ? tyre_material + 2 : -1; }

void draw_primitives() {
  // The counter is read once; the table never holds more than its capacity.
  const int32_t n = live_work_primitive_count();
  for (int32_t i = 1; i <= n; ++i) draw_primitive(work_primitives[i]);
}
