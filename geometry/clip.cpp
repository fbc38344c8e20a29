/*
 * Cuts the working triangles in place, one boundary per pass. A pass tests the corners, drops a
 * triangle wholly outside and replaces a crossing one with its inner part. The near pass reads y
 * as depth, so it belongs before projection; the image passes read x and y as pixels, so they
 * belong after the screen mapping. New corners pile up in the shared working vertices from pass to
 * pass.
 */
#include "geometry/clip.h"

#include <utility>

#include "scene/scene_store.h"

namespace {

enum class Boundary { kNear, kLeft, kRight, kTop, kBottom };

struct Limits {
  double right;  // W - 1
  double bottom;  // H - 1
};

// A vertex exactly on the boundary is inside, so a corner that crossing puts there passes the same
// test again.
bool inside(Boundary b, const WorkVertex& v, const Limits& lim) {
  switch (b) {
    case Boundary::kNear:
      return v.y >= kNearPlane;
    case Boundary::kLeft:
      return v.x >= 0.0;
    case Boundary::kRight:
      return v.x <= lim.right;
    case Boundary::kTop:
      return v.y >= 0.0;
    case Boundary::kBottom:
      return v.y <= lim.bottom;
  }
  return true;
}

// Where the edge from p (alone on its side) to e meets the boundary.
WorkVertex crossing(Boundary b, const WorkVertex& p, const WorkVertex& e, const Limits& lim) {
  // Both ends lie on different sides, so the difference used as divisor is not zero.
  switch (b) {
    case Boundary::kNear: {
      // With p.y = -0.98 and e.y = 1.02, t is about 0.5: the new corner lies halfway along the
      // edge.
      const double t = (kNearPlane - p.y) / (e.y - p.y);
      return WorkVertex{(e.x - p.x) * t + p.x, kNearPlane, (e.z - p.z) * t + p.z};
    }
    case Boundary::kLeft:
      return WorkVertex{0.0, p.y + (0.0 - p.x) * ((e.y - p.y) / (e.x - p.x)),
                        p.z + (0.0 - p.x) * ((e.z - p.z) / (e.x - p.x))};
    case Boundary::kRight:
      return WorkVertex{lim.right, p.y + (lim.right - p.x) * ((e.y - p.y) / (e.x - p.x)),
                        p.z + (lim.right - p.x) * ((e.z - p.z) / (e.x - p.x))};
    case Boundary::kTop:
      return WorkVertex{p.x + (0.0 - p.y) * ((e.x - p.x) / (e.y - p.y)), 0.0,
                        p.z + (0.0 - p.y) * ((e.z - p.z) / (e.y - p.y))};
    case Boundary::kBottom:
      return WorkVertex{p.x + (lim.bottom - p.y) * ((e.x - p.x) / (e.y - p.y)), lim.bottom,
                        p.z + (lim.bottom - p.y) * ((e.z - p.z) / (e.y - p.y))};
  }
  return p;
}

// (first, second, third) becomes (second, third, first): the cyclic order,
// and with it the winding, is kept.
void turn(int32_t* v) {
  const int32_t first = v[0];
  v[0] = v[1];
  v[1] = v[2];
  v[2] = first;
}

// Has no bounds check of its own: clip_pass makes sure of room for two vertices before calling it
// twice.
int32_t append_vertex(const WorkVertex& v) {
  const int32_t k = live_work_vertex_count() + 1;
  work_vertices[k] = v;
  work_vertex_count = static_cast<int16_t>(k);
  return k;
}

void clip_pass(Boundary b, const Limits& lim) {
  int32_t count = live_work_primitive_count();
  int32_t i = 1;
  while (i <= count) {
    Primitive& p = work_primitives[i];
    if (p.type == kLine && b == Boundary::kNear) {
      if (inside(b, work_vertex(p.vertex[0]), lim) && inside(b, work_vertex(p.vertex[1]), lim)) {
        ++i;
      } else {
        // The last primitive lands in slot i untested, so i stays where it is.
        std::swap(p, work_primitives[count]);
        --count;
      }
      continue;
    }
    if (p.type != kTriangle) {
      ++i;
      continue;
    }

    int32_t* v = p.vertex;
    const bool in[3] = {inside(b, work_vertex(v[0]), lim), inside(b, work_vertex(v[1]), lim),
                        inside(b, work_vertex(v[2]), lim)};
    const int n = in[0] + in[1] + in[2];
    if (n == 3) {
      ++i;
      continue;
    }
    if (n == 0) {
      std::swap(p, work_primitives[count]);
      --count;
      continue;
    }
    // A cut needs two more vertices and, for two pieces, one more primitive;
    // when the working tables cannot take them the triangle stays uncut, so
    // nothing is ever written past a table.
    if (live_work_vertex_count() + 2 > kMaxWorkVertices || (n == 2 && count + 1 > kMaxWorkPrimitives)) {
      ++i;
      continue;
    }

    // Bring the vertex that is alone on its side to the front.
    const bool alone_inside = n == 1;
    // With in = {true, false, true}, n is 2 and the odd one is in[1]: one turn makes the order
    // (v1, v2, v0).
    if (in[1] == alone_inside) {
      turn(v);
    } else if (in[2] == alone_inside) {
      turn(v);
      turn(v);
    }
    // The cut corners are appended, not written over the old vertex, because other primitives may
    // share it.
    const WorkVertex vp = work_vertex(v[0]);
    const int32_t new_a = append_vertex(crossing(b, vp, work_vertex(v[1]), lim));
    const int32_t new_b = append_vertex(crossing(b, vp, work_vertex(v[2]), lim));

    if (n == 1) {
      v[1] = new_a;
      v[2] = new_b;
      ++i;
      continue;
    }
    // With P outside and Q, R inside, the pieces are (new_a, Q, R) and (new_b, new_a, R). The copy
    // is taken after v[0] changes, so both inherit material and layer.
    const int32_t r = v[2];
    v[0] = new_a;
    const int32_t last = count + 1;
    work_primitives[last] = p;
    work_primitives[last].vertex[0] = new_b;
    work_primitives[last].vertex[1] = new_a;
    work_primitives[last].vertex[2] = r;
    count = last;
    // The primitive displaced from i + 1 moves to the end, where this pass still reaches it; both
    // pieces are skipped as already cut.
    std::swap(work_primitives[last], work_primitives[i + 1]);
    i += 2;
  }
  work_primitive_count = static_cast<int16_t>(count);
}

Limits image_limits() {
  return Limits{static_cast<double>(render_width) - 1.0, static_cast<double>(render_height) - 1.0};
}

}  // namespace

void clip_near() { clip_pass(Boundary::kNear, image_limits()); }

void clip_to_image() {
  const Limits lim = image_limits();
  clip_pass(Boundary::kLeft, lim);
  clip_pass(Boundary::kRight, lim);
  clip_pass(Boundary::kTop, lim);
  clip_pass(Boundary::kBottom, lim);
}
