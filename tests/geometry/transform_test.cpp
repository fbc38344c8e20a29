/*
 * Checks the steps that turn a stored shape into screen positions: instancing into the working
 * tables, translation, rotation, the view matrix, projection and mapping to the image. Each test
 * fills the global tables, through store_shape or the fixture's builders, runs one or more steps
 * and reads the results back from the same tables, since the steps work in place. Many
 * expectations are exact doubles, so they fix the order of the arithmetic as well as the formula.
 * Rotations are compared with a small tolerance instead.
 */
#include "geometry/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "geometry_fixture.h"

namespace {

class TransformTest : public GeometryTest {};

// A shape of `vertices` vertices (k, -k, 2k) and `prims` primitives tagged
// with their position, stored from the given table indices.
int16_t store_shape(int32_t first_vertex, int16_t vertices, int32_t first_primitive, int16_t prims) {
  const int16_t s = ++shape_count;
  shapes[s] = ShapeEntry{first_vertex, vertices, first_primitive, prims, 0.0};
  // The entry above keeps the requested counts while the writes stop at the table's end. A shape
  // can so claim more than is stored: five vertices from kMaxShapeVertices - 1 write two.
  for (int32_t k = 0; k < vertices && first_vertex + k <= kMaxShapeVertices; ++k) {
    shape_vertices[first_vertex + k] = ShapeVertex{double(k + 1), -double(k + 1), 2.0 * (k + 1)};
  }
  for (int32_t k = 0; k < prims && first_primitive + k <= kMaxPrimitives; ++k) {
    Primitive& p = primitives[first_primitive + k];
    p = Primitive{};
    p.type = kTriangle;
    p.vertex[0] = 1;
    p.front_material = static_cast<int16_t>(k + 1);
    p.back_material = -1;
    p.layer = 3;
    p.facing = -1;
  }
  return s;
}

TEST_F(TransformTest, InstanceCopiesWholeRecordsAndReplacesWhatWasThere) {
  // Starts with more vertices and primitives than the shape has, so counts that were added to
  // instead of replaced would show.
  set_vertices({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
  for (int i = 0; i < 5; ++i) add_primitive(kLine, {1, 2}, 99);
  const int16_t s = store_shape(40000, 3, 50000, 2);  // past a 16-bit index

  instance_shape(s);

  ASSERT_EQ(work_vertex_count, 3);
  ASSERT_EQ(work_primitive_count, 2);
  expect_vertex(work_vertices[1], 1, -1, 2);
  expect_vertex(work_vertices[3], 3, -3, 6);
  // Compares the records byte by byte, so a field missed in the copy fails even if no other check
  // names it.
  EXPECT_EQ(std::memcmp(&work_primitives[1], &primitives[50000], 2 * sizeof(Primitive)), 0);
  EXPECT_EQ(work_primitives[2].front_material, 2);
  EXPECT_EQ(work_primitives[2].facing, -1);
}

TEST_F(TransformTest, InstanceOfAnUnusableShapeIsEmptyOrCut) {
  struct Case {
    const char* what;
    int32_t first_vertex;
    int16_t vertices;
    int32_t first_primitive;
    int16_t prims;
    int16_t index_offset;  // added to the stored shape's index
    int16_t want_vertices;
    int16_t want_prims;
  };
  const Case cases[] = {
      {"empty shape", 1, 0, 1, 0, 0, 0, 0},
      {"index 0", 1, 3, 1, 3, -1, 0, 0},
      {"index past shape_count", 1, 3, 1, 3, 1, 0, 0},
      {"larger than the working tables", 1, 20000, 1, 16000, 0, kMaxWorkVertices, kMaxWorkPrimitives},
      {"runs past the model tables", kMaxShapeVertices - 1, 5, kMaxPrimitives, 4, 0, 2, 1},
      {"negative counts", 1, -4, 1, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_shapes();
    // Counts start at 7, so an expected 0 has to be written by instance_shape and cannot be left
    // over from the set-up.
    work_vertex_count = 7;
    work_primitive_count = 7;
    const int16_t s = store_shape(c.first_vertex, c.vertices, c.first_primitive, c.prims);
    // The offset turns a valid index into a bad one: -1 gives index 0 for the first shape, +1
    // gives the index just after the last one.
    instance_shape(static_cast<int16_t>(s + c.index_offset));
    EXPECT_EQ(work_vertex_count, c.want_vertices);
    EXPECT_EQ(work_primitive_count, c.want_prims);
  }
  reset_shapes();
  // With the table empty, a negative index must also produce an empty instance.
  instance_shape(-3);
  EXPECT_EQ(work_vertex_count, 0);
}

TEST_F(TransformTest, TranslateAddsTheOffset) {
  set_vertices({{1, 2, 3}, {-1, 0, 0.5}});
  translate_vertices(10, -2, 0.25);
  expect_vertex(work_vertices[1], 11, 0, 3.25);
  expect_vertex(work_vertices[2], 9, -2, 0.75);
}

// A quarter turn about each axis moves the basis vectors by the right-hand
// rule, in vertex mode.
TEST_F(TransformTest, VertexRotationsFollowTheRightHandRule) {
  struct Case {
    // The second argument picks the mode: true turns the view matrix, false turns the working
    // vertices.
    void (*rotate)(double, bool);
    WorkVertex from;
    WorkVertex to;
  };
  const double quarter = std::numbers::pi / 2;
  const Case cases[] = {
      {rotate_z, {1, 0, 0}, {0, 1, 0}},
      {rotate_x, {0, 1, 0}, {0, 0, 1}},
      {rotate_y, {0, 0, 1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    set_vertices({c.from});
    c.rotate(quarter, false);
    // The tolerance is needed because pi / 2 is not exact in a double, so its cosine comes out
    // near 6e-17 and not 0.
    EXPECT_NEAR(work_vertices[1].x, c.to.x, 1e-15);
    EXPECT_NEAR(work_vertices[1].y, c.to.y, 1e-15);
    EXPECT_NEAR(work_vertices[1].z, c.to.z, 1e-15);
  }
}

TEST_F(TransformTest, MatrixRotationsMultiplyFromTheLeft) {
  reset_view_matrix();
  rotate_x(0.0, true);
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // A bytewise comparison is stricter than ==: a -0.0 left by the sine terms would fail here
  // although it equals 0.0.
  EXPECT_EQ(std::memcmp(view_matrix, identity, sizeof identity), 0);

  // Matrix mode then one product must match the same turns done on the
  // vertex in the same order.
  const WorkVertex v{0.3, -1.7, 2.2};
  // Each turn multiplies from the left, so the three calls build Ry * Rx * Rz. Applied to a
  // vertex, that product performs the z turn first, the same order as the direct calls below.
  reset_view_matrix();
  rotate_z(0.4, true);
  rotate_x(-1.1, true);
  rotate_y(2.5, true);
  set_vertices({v});
  apply_view_matrix();
  const WorkVertex by_matrix = work_vertices[1];
  set_vertices({v});
  rotate_z(0.4, false);
  rotate_x(-1.1, false);
  rotate_y(2.5, false);
  // The two routes round at different points, so they agree closely but not necessarily to the
  // last bit.
  EXPECT_NEAR(by_matrix.x, work_vertices[1].x, 1e-14);
  EXPECT_NEAR(by_matrix.y, work_vertices[1].y, 1e-14);
  EXPECT_NEAR(by_matrix.z, work_vertices[1].z, 1e-14);
}

TEST_F(TransformTest, ViewMatrixUsesOldValuesAndSumsLeftToRight) {
  // The rows pick y, z and x, so (1, 2, 3) becomes (2, 3, 1). If x were overwritten before the
  // last row was computed, z would come out as 2.
  const double cycle[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  std::memcpy(view_matrix, cycle, sizeof cycle);
  set_vertices({{1, 2, 3}});
  apply_view_matrix();
  expect_vertex(work_vertices[1], 2, 3, 1);

  // (1e16 + 1) + 1 rounds back to 1e16 twice; 1e16 + (1 + 1) would not.
  const double ones[3][3] = {{1, 1, 1}, {0, 1, 0}, {0, 0, 1}};
  std::memcpy(view_matrix, ones, sizeof ones);
  set_vertices({{1e16, 1, 1}});
  apply_view_matrix();
  EXPECT_EQ(work_vertices[1].x, 1e16);

  // After a reset the matrix is the identity, which must return the vertex without any rounding.
  reset_view_matrix();
  set_vertices({{0.3, -1.7, 2.2}});
  apply_view_matrix();
  expect_vertex(work_vertices[1], 0.3, -1.7, 2.2);
}

TEST_F(TransformTest, ProjectionDividesOnlyAboveTheThreshold) {
  // The next double above the threshold. With the threshold itself in the list below, it shows
  // that the comparison is strict: equal stays untouched, the smallest step more is divided.
  const double just_above = std::nextafter(kProjectionThreshold, 1.0);
  set_vertices({{9.5, 0.75, -9.5},
                {1, kProjectionThreshold, 2},
                {1, just_above, 2},
                {0.5, -3, 0.25},
                {0.5, 0.02, 0.25}});
  project_vertices();
  // x * 0.3 first, then / y: 9.5 * (0.3 / 0.75) would give 3.8.
  expect_vertex(work_vertices[1], 3.8000000000000003, 0.75, -3.8000000000000003);
  expect_vertex(work_vertices[2], 1, kProjectionThreshold, 2);
  // The expected value uses the same order of operations as the projection, because the comparison
  // is exact.
  expect_vertex(work_vertices[3], 1 * 0.3 / just_above, just_above, 2 * 0.3 / just_above);
  expect_vertex(work_vertices[4], 0.5, -3, 0.25);  // behind the viewer
  expect_vertex(work_vertices[5], 0.5, 0.02, 0.25);  // between near plane and threshold
}

TEST_F(TransformTest, MappingCentresOnHalfTheImageAndMovesDepth) {
  set_vertices({{0, 4, 0}, {0.01, -1, 0.02}});
  map_to_screen();
  // The centre of view lands on (160, 100), and the old y, the depth, moves into z.
  expect_vertex(work_vertices[1], 160, 100, 4);
  // One unit spans about 3339.13 pixels here. So x = 160 + 0.01 * 3339.13 = 193.39, and the old z
  // is subtracted, as screen rows grow downward: 100 - 0.02 * 3339.13 = 33.22.
  expect_vertex(work_vertices[2], 193.3913043478261, 33.21739130434783, -1);

  // Odd sizes show that the halves are kept: 321 / 2 must give 160.5, where integer division would
  // give 160. The scale does not follow the width: 160.5 + 0.5 * 3339.13 is 1830.07.
  render_width = 321;
  render_height = 201;
  set_vertices({{0, 4, 0}, {0.5, 1, 0}});
  map_to_screen();
  expect_vertex(work_vertices[1], 160.5, 100.5, 4);
  expect_vertex(work_vertices[2], 1830.0652173913043, 100.5, 1);
}

TEST_F(TransformTest, EmptyInstanceLeavesEveryStepIdle) {
  // The vertex lies in slot 1 while the count is 0, so a step that handled its first vertex before
  // testing the count would change it.
  work_vertices[1] = WorkVertex{1, 2, 3};
  work_vertex_count = 0;
  translate_vertices(5, 5, 5);
  rotate_z(1.0, false);
  apply_view_matrix();
  project_vertices();
  map_to_screen();
  expect_vertex(work_vertices[1], 1, 2, 3);
}

}  // namespace
