/*
 * Decides facing from the projected corners and orders the working primitives for painting from
 * far to near. Both steps expect vertices already mapped to the screen, with pixels in x and y and
 * depth in z. Culling compacts the primitive table and records the facing; sorting then builds a
 * depth range per primitive and exchanges neighbours, moving keys and records together.
 */
#include "geometry/cull_sort.h"

#include <cmath>
#include <utility>

#include "scene/scene_store.h"

namespace {

// Depth keys of the working primitives, indexed like them. Kept between
// calls only to spare the allocation; every sort refills the part it uses.
struct DepthKeys {
  double far;
  double near;
  // The sum of far and near, not halved, since it is just compared with other sums: 4 and 2 give
  // 6.
  double mid;
};
DepthKeys keys[kMaxWorkPrimitives + 1];

double depth_of(int32_t vertex_index) { return work_vertex(vertex_index).z; }

// Equal depths take the else branch: near from a, far from b.
void range_of_two(double a, double b, double* far, double* near) {
  if (a > b) {
    *far = a;
    *near = b;
  } else {
    *near = a;
    *far = b;
  }
}

// Depths 5, 2, 7 give far 7 and near 2. A wheel is measured from vertices 0 and 3; an unlisted
// type keeps the range 0 to 0.
void make_keys(const Primitive& p, double* far, double* near) {
  *far = 0.0;
  *near = 0.0;
  switch (p.type) {
    case kTriangle: {
      range_of_two(depth_of(p.vertex[0]), depth_of(p.vertex[1]), far, near);
      const double d3 = depth_of(p.vertex[2]);
      if (d3 > *far) {
        *far = d3;
      } else if (d3 < *near) {
        *near = d3;
      }
      break;
    }
    case kLine:
      range_of_two(depth_of(p.vertex[0]), depth_of(p.vertex[1]), far, near);
      break;
    case kPoint:
    case kSphere:
      *far = depth_of(p.vertex[0]);
      *near = *far;
      break;
    case kWheel:
      range_of_two(depth_of(p.vertex[0]), depth_of(p.vertex[3]), far, near);
      break;
    default:
      break;
  }
}

// Whether primitive i + 1 must be drawn before primitive i.
bool belongs_before(int32_t i) {
  const int32_t j = i + 1;
  if (keys[i].far < keys[j].near) return true;  // j lies wholly behind i
  if (keys[j].far < keys[i].near) return false;  // j lies wholly in front
  // The ranges touch or overlap here, so the lower layer is painted first; within one layer the
  // larger mid goes first. Full ties return false and keep their order.
  const int8_t layer_i = work_primitives[i].layer;
  const int8_t layer_j = work_primitives[j].layer;
  if (layer_i == layer_j) return keys[i].mid < keys[j].mid;
  return layer_i > layer_j;
}

}  // namespace

bool is_front_facing(const Primitive& p) {
  if (p.type != kTriangle) return true;
  const WorkVertex v1 = work_vertex(p.vertex[0]);
  const WorkVertex v2 = work_vertex(p.vertex[1]);
  const WorkVertex v3 = work_vertex(p.vertex[2]);
  // s1 - s2 is twice the signed area. Corners (0,0), (10,0), (10,10) give 100 against 0, so front;
  // a triangle without area counts as back.
  const double s1 = (v1.x * v2.y + v2.x * v3.y) + v3.x * v1.y;
  const double s2 = (v2.x * v1.y + v3.x * v2.y) + v1.x * v3.y;
  return s1 > s2;
}

void cull_back_faces() {
  int32_t count = live_work_primitive_count();
  int32_t i = 1;
  while (i <= count) {
    Primitive& p = work_primitives[i];
    p.facing = is_front_facing(p) ? -1 : 0;
    // A back-facing triangle survives when it has a back material. The swapped-in primitive is
    // still untested, so i does not advance.
    if (p.facing == 0 && p.back_material == -1) {
      std::swap(p, work_primitives[count]);
      --count;
    } else {
      ++i;
    }
  }
  work_primitive_count = static_cast<int16_t>(count);
}

void sort_primitives() {
  const int32_t count = live_work_primitive_count();
  for (int32_t i = 1; i <= count; ++i) {
    make_keys(work_primitives[i], &keys[i].far, &keys[i].near);
    keys[i].mid = std::fabs(keys[i].far + keys[i].near);
  }
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int32_t i = 1; i <= count - 1; ++i) {
      if (!belongs_before(i)) continue;
      std::swap(work_primitives[i], work_primitives[i + 1]);
      // The keys must move with their primitives, as they are not recomputed between passes.
      std::swap(keys[i], keys[i + 1]);
      exchanged = true;
    }
  }
}
