#include "geometry/cull_sort.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry_fixture.h"

namespace {

using Tags = std::vector<int16_t>;

class CullSortTest : public GeometryTest {};

TEST_F(CullSortTest, FacingFollowsTheWindingOnTheImage) {
  struct Case {
    const char* what;
    WorkVertex a, b, c;
    bool front;
  };
  const Case cases[] = {
      {"clockwise on the image", {0, 0, 1}, {10, 0, 1}, {0, 10, 1}, true},
      {"anticlockwise", {0, 0, 1}, {0, 10, 1}, {10, 0, 1}, false},
      {"zero area", {0, 0, 1}, {5, 5, 1}, {10, 10, 1}, false},
      // Only the written grouping of the sums gives these results.
      {"grouping, equal sums", {3, 7, 1}, {1e16, 9007199254740992.0, 1}, {3, 7, 1}, false},
      {"grouping, s1 larger", {9007199254740992.0, 1e16, 1}, {10, 1e16, 1}, {1, 1e16, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_vertices({c.a, c.b, c.c});
    work_primitive_count = 0;
    EXPECT_EQ(is_front_facing(add_primitive(kTriangle, {1, 2, 3}, 1)), c.front);
  }
  for (int8_t type : {kPoint, kLine, kSphere, kWheel, int8_t{7}}) {
    EXPECT_TRUE(is_front_facing(add_primitive(type, {2, 1, 3}, 1)));
  }
}

TEST_F(CullSortTest, HiddenOneSidedTrianglesGiveWayToTheLast) {
  set_vertices({{0, 0, 1}, {10, 0, 1}, {0, 10, 1}});
  add_primitive(kTriangle, {1, 3, 2}, 1);  // back seen, one-sided
  add_primitive(kTriangle, {1, 2, 3}, 2);  // front
  add_primitive(kTriangle, {1, 3, 2}, 3, 5);  // back seen, two-sided
  add_primitive(kLine, {1, 3}, 4);
  add_primitive(kTriangle, {2, 1, 3}, 5);  // back seen, one-sided, last

  cull_back_faces();

  // 1 takes 5, which is tested in place and takes 4 (the line).
  EXPECT_EQ(tags(), (Tags{4, 2, 3}));
  EXPECT_EQ(work_primitives[1].facing, -1);
  EXPECT_EQ(work_primitives[2].facing, -1);
  EXPECT_EQ(work_primitives[3].facing, 0);
  EXPECT_EQ(work_primitives[3].vertex[1], 3);  // moved whole
}

// Depth keys come from the third field; primitives here are points, lines
// and triangles over vertices whose depth is their index.
class DepthOrderTest : public CullSortTest {
 protected:
  void SetUp() override {
    CullSortTest::SetUp();
    for (int k = 1; k <= 10; ++k) work_vertices[k] = WorkVertex{0, 0, double(k)};
    work_vertex_count = 10;
  }
};

TEST_F(DepthOrderTest, RangesLayersAndMidsDecide) {
  struct Case {
    const char* what;
    std::vector<std::vector<int32_t>> lines;  // vertex pairs
    std::vector<int8_t> layers;
    Tags order;
  };
  const Case cases[] = {
      {"wholly behind goes first", {{2, 3}, {5, 6}}, {0, 0}, {2, 1}},
      {"wholly in front stays", {{5, 6}, {2, 3}}, {0, 0}, {1, 2}},
      {"overlap, larger mid first", {{2, 5}, {3, 6}}, {0, 0}, {2, 1}},
      {"overlap, lower layer first", {{2, 5}, {3, 6}}, {1, 0}, {2, 1}},
      {"overlap, lower layer stays first", {{2, 5}, {3, 6}}, {0, 1}, {1, 2}},
      {"touching ranges overlap", {{2, 3}, {3, 4}}, {0, 1}, {1, 2}},
      {"equal mids keep their order", {{1, 9}, {4, 6}}, {0, 0}, {1, 2}},
      {"several passes", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, {0, 0, 0, 0}, {4, 3, 2, 1}},
      {"one primitive", {{2, 3}}, {5}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_primitive_count = 0;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      add_primitive(kLine, {c.lines[i][0], c.lines[i][1]}, int16_t(i + 1), -1, c.layers[i]);
    }
    sort_primitives();
    EXPECT_EQ(tags(), c.order);
  }
}

TEST_F(DepthOrderTest, EachTypeTakesItsOwnKeyVertices) {
  struct Case {
    const char* what;
    int8_t type;
    std::vector<int32_t> vertices;
    bool point_first;  // a point at depth 5 stands before the primitive
    Tags order;  // primitive 1, point 2
  };
  const Case cases[] = {
      // Ranges [1, 9] overlap 5 with an equal mid, so nothing moves; the
      // first two depths alone would put the point wholly on one side.
      {"triangle, third raises far", kTriangle, {1, 2, 9}, false, {1, 2}},
      {"triangle, third lowers near", kTriangle, {9, 8, 1}, true, {2, 1}},
      {"line ignores vertex 3", kLine, {1, 2, 9}, false, {2, 1}},
      {"wheel uses vertex 4", kWheel, {9, 9, 9, 1}, true, {2, 1}},
      {"wheel ignores vertex 2", kWheel, {1, 9, 1, 2}, false, {2, 1}},
      {"sphere uses vertex 1", kSphere, {1, 9}, false, {2, 1}},
      {"other types sort at depth 0", 7, {9, 9, 9}, false, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_primitive_count = 0;
    if (c.point_first) add_primitive(kPoint, {5}, 2);
    Primitive& p = add_primitive(c.type, {}, 1);
    for (size_t k = 0; k < c.vertices.size(); ++k) p.vertex[k] = c.vertices[k];
    if (!c.point_first) add_primitive(kPoint, {5}, 2);
    sort_primitives();
    EXPECT_EQ(tags(), c.order);
  }
}

// Unchecked indices from a file read as the origin, never past the table.
TEST_F(CullSortTest, VertexIndicesOutsideTheTableReadAsTheOrigin) {
  set_vertices({{10, 0, 4}, {10, 10, 4}});
  work_vertices[0] = WorkVertex{99, 99, 99};  // entry 0 is not a vertex
  EXPECT_TRUE(is_front_facing(add_primitive(kTriangle, {1, 2, 20000}, 1)));
  EXPECT_TRUE(is_front_facing(add_primitive(kTriangle, {1, 2, -7}, 2)));
  add_primitive(kPoint, {1}, 3);
  add_primitive(kPoint, {0}, 4);
  sort_primitives();
  // The triangles span depths 0 to 4 (mid 4), the point at index 0 lies at 0.
  EXPECT_EQ(tags(), (Tags{3, 1, 2, 4}));
}

}  // namespace
