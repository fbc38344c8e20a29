/*
 * Fills the global material, vertex and primitive tables by hand, lets draw_primitives paint them
 * on a small 32-bit image and compares the pixels read back. Vertices and primitives are numbered
 * from 1, and slot 0 is left unused. A test first calls use_target, then sets materials and
 * vertices, adds primitives and draws; painting follows the order in which they were added. Since
 * all of this state is global, the fixture clears it before and after each test, and tests that
 * loop over cases call TearDown and SetUp themselves between them.
 */
#include "raster/primitive_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "raster/surface.h"
#include "scene/scene_store.h"

namespace {

constexpr uint32_t kFront = 0xFF0000AAu;
constexpr uint32_t kBack = 0xFF00BB00u;
constexpr uint32_t kTyre = 0xFF111111u;
constexpr uint32_t kHub = 0xFF777777u;
// Marks colours that must not be picked, so that a wrong table entry shows in the picture instead
// of passing unnoticed.
constexpr uint32_t kNeighbour = 0xFF666666u;

class PrimitiveDraw : public ::testing::Test {
 protected:
  void SetUp() override { clear_tables(); }

  void TearDown() override {
    image_destroy(target_image);
    // The size and the wheel switch are globals, so values changed by a test are put back for the
    // next one.
    render_width = 480;
    render_height = 320;
    draw_wheels = -1;
    clear_tables();
    close_display();
  }

  static void clear_tables() {
    std::memset(materials, 0, sizeof materials);
    std::memset(work_vertices, 0, sizeof work_vertices);
    std::memset(work_primitives, 0, sizeof work_primitives);
    work_vertex_count = 0;
    work_primitive_count = 0;
  }

  void use_target(int16_t w, int16_t h) {
    ASSERT_EQ(open_standard_display(), 0);
    // The render size must match the image created below.
    render_width = w;
    render_height = h;
    target_image = image_create(w, h, 0, 32, false);
    ASSERT_NE(target_image, nullptr);
  }

  static void set_material(int m, uint32_t colour, uint8_t pattern = 0) {
    // Filling all entries makes the shade irrelevant for tests that are not about it.
    for (uint32_t& c : materials[m].colour) c = colour;
    materials[m].pattern = pattern;
  }

  // Entry 0 differs from the 16 shaded entries, which only triangles use.
  static void set_material_shaded(int m, uint32_t entry0, uint32_t shaded) {
    set_material(m, shaded);
    // Shades run below and above 0, so shade 0 sits at index 8. A primitive that wrongly applies
    // its shade gets the other colour.
    materials[m].colour[8] = entry0;
  }

  static void set_vertex(int k, double x, double y, double z = 0.0) {
    work_vertices[k] = WorkVertex{x, y, z};
    // The count is the highest number used, since numbering starts at 1. It only grows here;
    // clear_tables resets it.
    if (k > work_vertex_count) work_vertex_count = static_cast<int16_t>(k);
  }

  static Primitive& add(int8_t type, int32_t v1, int32_t v2, int32_t v3, int16_t front, int16_t back = -1,
                        int8_t facing = -1) {
    // Increments first, so the first primitive lands in slot 1. The returned reference lets a
    // caller set the shade, and it points into the global table.
    Primitive& p = work_primitives[++work_primitive_count];
    p = Primitive{};
    p.type = type;
    p.vertex[0] = v1;
    p.vertex[1] = v2;
    p.vertex[2] = v3;
    p.front_material = front;
    p.back_material = back;
    p.facing = facing;
    return p;
  }

  // One string per row, colours by the legend, '.' for the background.
  std::vector<std::string> picture(const std::map<uint32_t, char>& legend) const {
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < target_image->height; ++y) {
      std::string row;
      for (uint32_t x = 0; x < target_image->width; ++x) {
        const uint32_t v = read_pixel(target_image, static_cast<float>(x), static_cast<float>(y));
        const auto it = legend.find(v);
        // Zero is tested first, so it is background even if a legend names it. An unlisted colour
        // becomes '?', which makes the comparison fail visibly.
        row += v == 0 ? '.' : it != legend.end() ? it->second : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  // Tells which colours occur, not where. An empty set means nothing was painted.
  std::set<uint32_t> colours_painted() const {
    std::set<uint32_t> seen;
    for (uint32_t y = 0; y < target_image->height; ++y)
      for (uint32_t x = 0; x < target_image->width; ++x) {
        const uint32_t v = read_pixel(target_image, static_cast<float>(x), static_cast<float>(y));
        if (v != 0) seen.insert(v);
      }
    return seen;
  }
};

TEST_F(PrimitiveDraw, TriangleSideChoosesColour) {
  struct Case {
    const char* what;
    int8_t facing;
    int16_t front;
    int16_t back;
    int8_t shade;
    std::set<uint32_t> expected;
  };
  // A facing of -1 shows the front and 0 the back. Where the back is seen, material 0 or -1 leaves
  // it unpainted.
  const Case cases[] = {
      {"front seen", -1, 1, -1, 0, {kFront}},
      {"back seen, own material", 0, 1, 2, 0, {kBack}},
      {"back seen, back material 0", 0, 1, 0, 0, {}},
      {"back seen, one-sided", 0, 1, -1, 0, {}},
      {"front shade 3", -1, 3, -1, 3, {0xFF0000F4u}},
      {"back shade -8", 0, 1, 3, -8, {0xFF0000FFu}},
      {"shade beyond the colours", -1, 3, -1, 9, {}},
      {"front outside the table", -1, -1, 2, 0, {}},
      {"pattern material outside the table", 0, 257, 2, 0, {}},
      {"back outside the table", 0, 1, 300, 0, {}},
  };
  for (const Case& c : cases) {
    use_target(8, 8);
    set_material(0, kNeighbour);  // visible if a back material 0 were drawn
    set_material(1, kFront);
    set_material(2, kBack);
    // Colours count down from FF, so each entry is recognisable. Shade 3 reads index 8 + 3 = 11
    // and gives FF - 0B = F4; shade -8 reads index 0 and gives FF; shade 9 would need index 17 and
    // draws nothing.
    for (int k = 0; k < kShadeCount; ++k) materials[3].colour[k] = 0xFF0000FFu - static_cast<uint32_t>(k);
    set_vertex(1, 1, 1);
    set_vertex(2, 6, 1);
    set_vertex(3, 1, 6);
    add(kTriangle, 1, 2, 3, c.front, c.back, c.facing).shade = c.shade;
    draw_primitives();
    EXPECT_EQ(colours_painted(), c.expected) << c.what;
    // Without the reset, the primitives of earlier cases would be drawn again in the next one.
    TearDown();
    SetUp();
  }
}

TEST_F(PrimitiveDraw, BackFaceTakesFrontPattern) {
  // Grill front, solid back, seen from the back: back colour, grill masks.
  use_target(14, 2);
  set_material(4, kFront, 3);
  set_material(5, kBack, 0);
  set_vertex(1, 0, 0);
  set_vertex(2, 11, 0);
  // So tall that the slanted edge hardly moves within the two visible rows: it crosses row 1 near
  // x = 10.8, which leaves a single pixel at column 10.
  set_vertex(3, 0, 48);
  add(kTriangle, 1, 2, 3, 4, 5, 0);
  draw_primitives();
  // The back's own pattern 0 would fill both rows, so the gaps can only come from the front's
  // pattern.
  EXPECT_EQ(picture({{kBack, 'B'}}), (std::vector<std::string>{
                                         "BB..BB..BB....",
                                         "..BB..BB..B...",
                                     }));
}

TEST_F(PrimitiveDraw, TransparentFrontDrawsNeitherSide) {
  use_target(8, 8);
  set_material(1, kFront, 7);
  set_material(2, kBack, 0);
  set_vertex(1, 1, 1);
  set_vertex(2, 6, 1);
  set_vertex(3, 1, 6);
  add(kTriangle, 1, 2, 3, 1, 2, -1);
  // The back is solid and would be visible here if its own pattern decided.
  add(kTriangle, 1, 2, 3, 1, 2, 0);
  draw_primitives();
  EXPECT_TRUE(colours_painted().empty());
}

TEST_F(PrimitiveDraw, TriangleVerticesRoundToEvenLinesAndPointsAwayFromZero) {
  use_target(14, 8);
  set_material(1, kFront);
  set_material_shaded(2, kFront, kNeighbour);
  // Triangle on one row: x 3.5 -> 4, 10.5 -> 10, y 2.5 -> 2.
  set_vertex(1, 3.5, 2.5);
  // The same 10.5 becomes 10 here and 11 for the line below, so column 11 tells the two roundings
  // apart.
  set_vertex(2, 10.5, 2.5);
  set_vertex(3, 6.0, 2.5);
  // Line (2.5, 4.5) -> (10.5, 4.5) becomes (3, 5) -> (11, 5); point (11, 7).
  set_vertex(4, 2.5, 4.5);
  set_vertex(5, 10.5, 4.5);
  set_vertex(6, 10.5, 6.5);
  add(kTriangle, 1, 2, 3, 1);
  // The shades here and on the point must have no effect; applying them would paint 'N'.
  add(kLine, 4, 5, 0, 2).shade = 5;
  add(kPoint, 6, 0, 0, 2).shade = -1;
  draw_primitives();
  EXPECT_EQ(picture({{kFront, '#'}, {kNeighbour, 'N'}}), (std::vector<std::string>{
                                          "..............",
                                          "..............",
                                          "....#######...",
                                          "..............",
                                          "..............",
                                          "...#########..",
                                          "..............",
                                          "...........#..",
                                      }));
}

TEST_F(PrimitiveDraw, WheelHubUsesMaterialTwoOn) {
  // Tyre radius 3 in colour(5); hub radius 3 * 0.67 (2.01) in colour(7),
  // painted over it.
  const std::vector<std::string> rows7to13 = {
      ".........TTT........",
      "........THHTT.......",
      ".......THHHHTT......",
      ".......HHHHHHT......",
      ".......THHHHTT......",
      "........THHTT.......",
      ".........TTT........",
  };
  use_target(20, 16);
  set_material_shaded(5, kTyre, kNeighbour);
  // The hub's material is the tyre's plus two, 5 + 2 = 7. Taking the next one would show as 'N'.
  set_material(6, kNeighbour);
  set_material_shaded(7, kHub, kNeighbour);
  // Both vertices have the same depth, so the radius is just 13 - 10 = 3.
  set_vertex(1, 10, 10, 4);
  set_vertex(2, 13, 10, 4);
  add(kWheel, 1, 2, 0, 5).shade = 2;
  draw_primitives();
  const std::vector<std::string> got = picture({{kTyre, 'T'}, {kHub, 'H'}, {kNeighbour, 'N'}});
  // Centre row 10 and radius 3 cover rows 7 to 13; the others must stay empty.
  for (int y = 0; y < 16; ++y)
    EXPECT_EQ(got[y], y >= 7 && y <= 13 ? rows7to13[y - 7] : std::string(20, '.')) << "row " << y;
}

TEST_F(PrimitiveDraw, WheelOfLastMaterialHasNoHub) {
  use_target(20, 16);
  set_material(255, kTyre);
  set_vertex(1, 10, 10);
  set_vertex(2, 13, 10);
  // The hub would need material 255 + 2 = 257, which lies outside the table. The tyre must still
  // be drawn, and its middle stays tyre-coloured.
  add(kWheel, 1, 2, 0, 255);
  draw_primitives();
  const std::vector<std::string> got = picture({{kTyre, 'T'}});
  EXPECT_EQ(got[10], ".......TTTTTTT......");
  EXPECT_EQ(got[7], ".........TTT........");
}

TEST_F(PrimitiveDraw, DrawWheelsOffKeepsSpheres) {
  use_target(20, 16);
  set_material(1, kTyre);
  set_material(3, kHub);
  set_vertex(1, 10, 10);
  set_vertex(2, 13, 10);
  set_vertex(3, 3, 3);
  set_vertex(4, 4, 3);
  add(kWheel, 1, 2, 0, 1);
  add(kSphere, 3, 4, 0, 3);
  // Zero switches wheels off. The sphere must still be painted, and the hub colour is used only
  // for it.
  draw_wheels = 0;
  draw_primitives();
  EXPECT_EQ(colours_painted(), std::set<uint32_t>{kHub});
  EXPECT_EQ(read_pixel(target_image, 3, 2), kHub);  // radius 1: a plus around (3, 3)
}

TEST_F(PrimitiveDraw, SphereRadiusInPixelAndDepthSpace) {
  struct Case {
    const char* what;
    WorkVertex centre;
    WorkVertex surface;
    std::vector<std::string> rows8to12;
  };
  // The radius is the distance between the two vertices over x, y and depth. In the second case
  // the differences are 1, 2 and 2.
  const Case cases[] = {
      // Same pixel, 1.5 deeper: radius 1.5.
      {"depth only", {10, 10, 5}, {10, 10, 6.5},
       {"............", ".........##.", "........####", ".........##.", "............"}},
      // sqrt(1 + 4 + 4) = 3.
      {"mixed", {10, 10, 2}, {11, 12, 4},
       {"........####", ".......#####", ".......#####", ".......#####", "........####"}},
  };
  for (const Case& c : cases) {
    use_target(12, 16);
    set_material_shaded(9, kFront, kNeighbour);
    // Written straight into the table, so work_vertex_count stays 0; the spheres are expected all
    // the same.
    work_vertices[1] = c.centre;
    work_vertices[2] = c.surface;
    add(kSphere, 1, 2, 0, 9).shade = -4;
    draw_primitives();
    const std::vector<std::string> got = picture({{kFront, '#'}, {kNeighbour, 'N'}});
    // The first string belongs to row 8. In the mixed case the sphere also reaches rows 7 and 13,
    // which are not compared, and the image edge cuts it at column 11.
    for (int y = 8; y <= 12; ++y) EXPECT_EQ(got[y], c.rows8to12[y - 8]) << c.what << " row " << y;
    TearDown();
    SetUp();
  }
}

TEST_F(PrimitiveDraw, UnknownTypesSkippedAndLaterPrimitivesPaintOver) {
  use_target(6, 3);
  set_material(1, kFront);
  set_material(2, kBack);
  set_vertex(1, 1, 1);
  set_vertex(2, 3, 1);
  // If one of these were drawn, it would mark pixel (1, 1), which the expected picture leaves
  // empty.
  for (int8_t type : {0, 4, 13, -1}) add(type, 1, 1, 1, 1);
  add(kPoint, 2, 0, 0, 1);
  // Same pixel as the point before it, so the later entry has to win.
  add(kPoint, 2, 0, 0, 2);
  draw_primitives();
  EXPECT_EQ(picture({{kFront, 'F'}, {kBack, 'B'}}), (std::vector<std::string>{"......", "...B..", "......"}));
}

TEST_F(PrimitiveDraw, IndicesOutsideTheTablesReadNothingBeyond) {
  use_target(8, 8);
  set_material(0, kBack);
  set_material(1, kFront);
  set_vertex(1, 5, 5);
  // Reading slot 0 as a vertex would paint pixel (6, 1) instead of the origin.
  work_vertices[0] = WorkVertex{6, 1, 0};  // never a vertex
  // Out-of-range materials draw nothing, the hub of front -2 included.
  add(kPoint, 1, 0, 0, -1);
  add(kLine, 1, 1, 0, 257);
  add(kSphere, 1, 1, 0, -300);
  // The hub's material would be -2 + 2 = 0, a real and visible entry, so the hub has to be refused
  // because of the tyre's material, not its own.
  add(kWheel, 1, 1, 0, -2);
  draw_primitives();
  EXPECT_TRUE(colours_painted().empty());
  // Out-of-range vertices read as the origin.
  work_primitive_count = 0;
  add(kPoint, 0, 0, 0, 1);
  // One past the highest vertex number, as 0 above is one below the lowest.
  add(kPoint, kMaxWorkVertices + 1, 0, 0, 1);
  add(kLine, -7, 1, 0, 1);
  draw_primitives();
  // Both points fall on (0, 0), and the line runs from there to vertex 1 at (5, 5).
  EXPECT_EQ(picture({{kFront, '#'}}), (std::vector<std::string>{
                                          "#.......",
                                          ".#......",
                                          "..#.....",
                                          "...#....",
                                          "....#...",
                                          ".....#..",
                                          "........",
                                          "........",
                                      }));
}

}  // namespace
