#include "geometry/clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/cull_sort.h"
#include "geometry/transform.h"
#include "geometry_fixture.h"

namespace {

using Tags = std::vector<int16_t>;

class ClipTest : public GeometryTest {};

void expect_corners(const Primitive& p, int32_t a, int32_t b, int32_t c) {
  EXPECT_EQ(p.vertex[0], a);
  EXPECT_EQ(p.vertex[1], b);
  EXPECT_EQ(p.vertex[2], c);
}

TEST_F(ClipTest, NearPassRemovesWhatLiesBehindAndKeepsThePlaneItself) {
  const double behind = std::nextafter(kNearPlane, 0.0);
  set_vertices({{0, 1, 0}, {1, 2, 0}, {0, kNearPlane, 1}, {0, behind, 0}, {1, behind, 0}, {0, -3, 0}});
  add_primitive(kTriangle, {4, 5, 6}, 1);  // wholly behind
  add_primitive(kTriangle, {1, 2, 3}, 2);  // one corner on the plane
  add_primitive(kLine, {1, 2}, 3);  // in front
  add_primitive(kLine, {2, 6}, 4);  // one end behind: removed, not cut
  add_primitive(kPoint, {6}, 5);  // behind, but points are not clipped

  clip_near();

  // The point moves from the end into 1 and is passed over; the line with
  // an end behind is removed from its own place.
  EXPECT_EQ(tags(), (Tags{5, 2, 3}));
  EXPECT_EQ(work_vertex_count, 6);
  expect_corners(work_primitives[2], 1, 2, 3);
}

TEST_F(ClipTest, NearCutWithOneCornerInFront) {
  // The corner in front is second, so the list is turned once.
  set_vertices({{2.3, -2.0, 1.7}, {0.3, 1.5, -0.7}, {-1.1, -0.5, 0.9}});
  add_primitive(kTriangle, {1, 2, 3}, 1, 4, 2).shade = 3;

  clip_near();

  ASSERT_EQ(work_primitive_count, 1);
  ASSERT_EQ(work_vertex_count, 5);
  expect_corners(work_primitives[1], 2, 4, 5);
  // A on the edge to the third corner, B on the edge to the first.
  expect_vertex(work_vertices[4], -0.736, kNearPlane, 0.484);
  expect_vertex(work_vertices[5], 1.1457142857142857, kNearPlane, 0.31485714285714295);
  EXPECT_EQ(work_primitives[1].back_material, 4);
  EXPECT_EQ(work_primitives[1].shade, 3);

  // New corners lie below the projection threshold and stay undivided.
  project_vertices();
  expect_vertex(work_vertices[4], -0.736, kNearPlane, 0.484);
}

TEST_F(ClipTest, NearCutWithTwoCornersInFrontMakesTwoNeighbours) {
  set_vertices({{0.5, 2, 1}, {1, 3, -1}, {0.2, -1, 0.4}, {0, -1, 0}});
  add_primitive(kTriangle, {1, 2, 3}, 1, 6, 2);
  add_primitive(kTriangle, {4, 4, 4}, 2);  // moved to the end, still examined

  clip_near();

  ASSERT_EQ(work_vertex_count, 6);
  EXPECT_EQ(tags(), (Tags{1, 1}));
  // Turned twice: P is the third corner, Q the first, R the second.
  expect_corners(work_primitives[1], 5, 1, 2);
  expect_corners(work_primitives[2], 6, 5, 2);
  expect_vertex(work_vertices[5], 0.30200000000000005, kNearPlane, 0.6040000000000001);
  expect_vertex(work_vertices[6], 0.404, kNearPlane, 0.04300000000000004);
  EXPECT_EQ(work_primitives[2].back_material, 6);
  EXPECT_EQ(work_primitives[2].layer, 2);
}

TEST_F(ClipTest, LeftCutKeepsTheWinding) {
  render_width = 1000;
  render_height = 1000;
  set_vertices({{-10, 0, 1}, {10, 0, 3}, {10, 20, 2}});
  add_primitive(kTriangle, {1, 2, 3}, 1);
  ASSERT_TRUE(is_front_facing(work_primitives[1]));

  clip_to_image();

  ASSERT_EQ(work_primitive_count, 2);
  expect_corners(work_primitives[1], 4, 2, 3);
  expect_corners(work_primitives[2], 5, 4, 3);
  expect_vertex(work_vertices[4], 0, 0, 2);  // halfway from depth 1 to 3
  expect_vertex(work_vertices[5], 0, 10, 1.5);
  EXPECT_TRUE(is_front_facing(work_primitives[1]));
  EXPECT_TRUE(is_front_facing(work_primitives[2]));
}

TEST_F(ClipTest, EachImageEdgeCutsWithOneCornerInside) {
  struct Case {
    const char* what;
    WorkVertex p, q, r;
    WorkVertex a, b;
  };
  // 320 x 200: the right edge is x = 319, the bottom y = 199.
  const Case cases[] = {
      {"right", {300, 50, 1}, {340, 50, 3}, {340, 90, 5}, {319, 50, 1.9500000000000002}, {319, 69, 2.9000000000000004}},
      {"top", {10, 10, 1}, {10, -10, 3}, {30, -10, 1}, {10, 0, 2}, {20, 0, 1}},
      {"bottom", {10, 190, 2}, {10, 210, 4}, {50, 230, 2.5}, {10, 199, 2.9}, {19, 199, 2.1125}},
      {"left", {5, 50, 1}, {-5, 50, 3}, {-5, 70, 1}, {0, 50, 2}, {0, 60, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_primitive_count = 0;
    set_vertices({c.p, c.q, c.r});
    add_primitive(kTriangle, {1, 2, 3}, 1);
    clip_to_image();
    ASSERT_EQ(work_primitive_count, 1);
    ASSERT_EQ(work_vertex_count, 5);
    expect_corners(work_primitives[1], 1, 4, 5);
    expect_vertex(work_vertices[4], c.a.x, c.a.y, c.a.z);
    expect_vertex(work_vertices[5], c.b.x, c.b.y, c.b.z);
  }
}

TEST_F(ClipTest, ImagePassesRemoveWhatLiesOutsideAndPassOverLines) {
  set_vertices({{-5, 10, 1}, {-1, 20, 1}, {-9, 30, 1},  // left of the image
                {320, 10, 1}, {330, 20, 1}, {325, 30, 1},  // right
                {10, -1, 1}, {20, -5, 1}, {30, -0.5, 1},  // above
                {10, 200, 1}, {20, 250, 1}, {30, 199.5, 1},  // below
                {0, 0, 1}, {319, 199, 1}, {0, 199, 1}});  // on the edges: inside
  add_primitive(kTriangle, {1, 2, 3}, 1);
  add_primitive(kTriangle, {4, 5, 6}, 2);
  add_primitive(kTriangle, {7, 8, 9}, 3);
  add_primitive(kTriangle, {10, 11, 12}, 4);
  add_primitive(kTriangle, {13, 14, 15}, 5);
  add_primitive(kLine, {1, 11}, 6);

  clip_to_image();

  EXPECT_EQ(tags(), (Tags{6, 5}));
  EXPECT_EQ(work_vertex_count, 15);
}

TEST_F(ClipTest, FullWorkingTablesLeaveTheTriangleUncut) {
  // One corner inside needs two vertices.
  for (int16_t room : {1, 2}) {
    SCOPED_TRACE(room);
    work_primitive_count = 0;
    work_vertex_count = static_cast<int16_t>(kMaxWorkVertices - room);
    work_vertices[1] = WorkVertex{5, 50, 1};
    work_vertices[2] = WorkVertex{-5, 50, 1};
    work_vertices[3] = WorkVertex{-5, 70, 1};
    add_primitive(kTriangle, {1, 2, 3}, 1);
    clip_to_image();
    if (room == 2) {
      EXPECT_EQ(work_vertex_count, kMaxWorkVertices);
      expect_corners(work_primitives[1], 1, kMaxWorkVertices - 1, kMaxWorkVertices);
    } else {
      EXPECT_EQ(work_vertex_count, kMaxWorkVertices - 1);
      expect_corners(work_primitives[1], 1, 2, 3);
    }
  }

  // Two corners inside also need a primitive.
  set_vertices({{-10, 0, 1}, {10, 0, 3}, {10, 20, 2}});
  for (int16_t i = 1; i <= kMaxWorkPrimitives; ++i) work_primitives[i] = Primitive{};
  work_primitive_count = kMaxWorkPrimitives;
  work_primitives[kMaxWorkPrimitives].type = kTriangle;
  work_primitives[kMaxWorkPrimitives].vertex[0] = 1;
  work_primitives[kMaxWorkPrimitives].vertex[1] = 2;
  work_primitives[kMaxWorkPrimitives].vertex[2] = 3;
  clip_to_image();
  EXPECT_EQ(work_primitive_count, kMaxWorkPrimitives);
  EXPECT_EQ(work_vertex_count, 3);
  expect_corners(work_primitives[kMaxWorkPrimitives], 1, 2, 3);
}

TEST_F(ClipTest, VertexIndicesOutsideTheTableReadAsTheOrigin) {
  set_vertices({{0.5, 2, 1}, {1, 3, -1}});
  add_primitive(kTriangle, {1, 2, 30000}, 1);  // the origin lies behind the plane
  add_primitive(kLine, {1, -2}, 2);
  clip_near();
  ASSERT_EQ(tags(), (Tags{1, 1}));
  expect_vertex(work_vertices[3], 0.5 * ((kNearPlane - 0.0) / (2 - 0.0)), kNearPlane, 1 * ((kNearPlane - 0.0) / (2 - 0.0)));
  EXPECT_EQ(work_primitives[2].vertex[2], 2);
}

}  // namespace
