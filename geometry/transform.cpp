#include "geometry/transform.h"

#include <algorithm>
#include <cstring>

#include "geometry/camera.h"
#include "base/sincos.h"
#include "scene/scene_store.h"

namespace {

// How many entries of a stored run starting at `first` can be copied: the
// run is cut where the source table or the working table ends, so a shape
// larger than the working tables is drawn in part and nothing is read or
// written past either table. The index is 32-bit, so every stored shape is
// reachable.
int32_t copyable(int32_t first, int16_t count, int32_t source_capacity, int32_t work_capacity) {
  if (count <= 0 || first < 1 || first > source_capacity) return 0;
  return std::min({static_cast<int32_t>(count), work_capacity, source_capacity - first + 1});
}

}  // namespace

void instance_shape(int16_t shape_index) {
  begin_work_instance();
  // A shape that was never loaded draws as an empty one.
  if (!shape_exists(shape_index)) return;
  const ShapeEntry& shape = shapes[shape_index];

  const int32_t vertices = copyable(shape.first_vertex, shape.num_vertices, kMaxShapeVertices, kMaxWorkVertices);
  for (int32_t k = 1; k <= vertices; ++k) {
    const ShapeVertex& v = shape_vertices[shape.first_vertex + k - 1];
    work_vertices[k] = WorkVertex{v.x, v.y, v.z};
  }
  work_vertex_count = static_cast<int16_t>(vertices);

  const int32_t prims = copyable(shape.first_primitive, shape.num_primitives, kMaxPrimitives, kMaxWorkPrimitives);
  for (int32_t k = 1; k <= prims; ++k) work_primitives[k] = primitives[shape.first_primitive + k - 1];
  work_primitive_count = static_cast<int16_t>(prims);
}

void translate_vertices(double dx, double dy, double dz) {
  const int32_t n = live_work_vertex_count();
  for (int32_t k = 1; k <= n; ++k) {
    WorkVertex& v = work_vertices[k];
    v.x = v.x + dx;
    v.y = v.y + dy;
    v.z = v.z + dz;
  }
}

void reset_view_matrix() {
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) view_matrix[r][k] = r == k ? 1.0 : 0.0;
  }
}

namespace {

// A turn in the plane of axes a and b (0 x, 1 y, 2 z): a := c*a - s*b and
// b := s*a + c*b, from the old values. The three rotations are this with
// (y, z), (z, x) and (x, y); for y the written -sin*x + cos*z and
// cos*x + sin*z are the same sums with their terms exchanged, which IEEE
// addition gives bit for bit.
void rotate_plane(int a, int b, double angle, bool into_matrix) {
  double s;
  double c;
  cr_sincos(angle, &s, &c);
  if (into_matrix) {
    double t[3][3];
    std::memcpy(t, view_matrix, sizeof t);
    for (int k = 0; k < 3; ++k) {
      view_matrix[a][k] = c * t[a][k] - s * t[b][k];
      view_matrix[b][k] = s * t[a][k] + c * t[b][k];
    }
    return;
  }
  static constexpr double WorkVertex::*kAxis[3] = {&WorkVertex::x, &WorkVertex::y, &WorkVertex::z};
  const auto pa = kAxis[a];
  const auto pb = kAxis[b];
  const int32_t n = live_work_vertex_count();
  for (int32_t k = 1; k <= n; ++k) {
    WorkVertex& v = work_vertices[k];
    const double va = v.*pa;
    const double vb = v.*pb;
    v.*pa = c * va - s * vb;
    v.*pb = s * va + c * vb;
  }
}

}  // namespace

void rotate_x(double angle, bool into_matrix) { rotate_plane(1, 2, angle, into_matrix); }
void rotate_y(double angle, bool into_matrix) { rotate_plane(2, 0, angle, into_matrix); }
void rotate_z(double angle, bool into_matrix) { rotate_plane(0, 1, angle, into_matrix); }

void apply_view_matrix() {
  const double(&m)[3][3] = view_matrix;
  const int32_t n = live_work_vertex_count();
  for (int32_t k = 1; k <= n; ++k) {
    WorkVertex& v = work_vertices[k];
    const WorkVertex o = v;
    v.x = m[0][0] * o.x + m[0][1] * o.y + m[0][2] * o.z;
    v.y = m[1][0] * o.x + m[1][1] * o.y + m[1][2] * o.z;
    v.z = m[2][0] * o.x + m[2][1] * o.y + m[2][2] * o.z;
  }
}

void project_vertices() {
  const int32_t n = live_work_vertex_count();
  for (int32_t k = 1; k <= n; ++k) {
    WorkVertex& v = work_vertices[k];
    // Vertices in the band between the near plane and the threshold (the
    // near clip's new corners among them) stay undivided.
    if (!(v.y > kProjectionThreshold)) continue;
    v.x = v.x * kProjectionFactor / v.y;
    v.z = v.z * kProjectionFactor / v.y;
  }
}

void map_to_screen() {
  const double half_width = static_cast<double>(render_width) / 2.0;
  const double half_height = static_cast<double>(render_height) / 2.0;
  const int32_t n = live_work_vertex_count();
  for (int32_t k = 1; k <= n; ++k) {
    WorkVertex& v = work_vertices[k];
    const double depth = v.y;
    const double px = kScreenScale * v.x + half_width;
    const double py = half_height - kScreenScale * v.z;
    v = WorkVertex{px, py, depth};
  }
}
