#include "raster/triangle_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "raster/surface.h"
#include "scene/scene_store.h"

namespace {

constexpr uint32_t kInk = 0xFF102030u;

// A target image of image_w x image_h while the fillers clamp to w x h; an
// image larger than the render size shows where the clamps fall.
class TriangleFill : public ::testing::Test {
 protected:
  void TearDown() override {
    image_destroy(target_image);
    render_width = 480;
    render_height = 320;
    close_display();
  }

  void use_target(int16_t w, int16_t h, int32_t image_w = 0, int32_t image_h = 0) {
    ASSERT_EQ(open_standard_display(), 0);
    render_width = w;
    render_height = h;
    target_image = image_create(image_w > 0 ? image_w : w, image_h > 0 ? image_h : h, 0, 32, false);
    ASSERT_NE(target_image, nullptr);
  }

  // One string per row: '#' for kInk, '.' for the untouched background.
  std::vector<std::string> picture() const {
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < target_image->height; ++y) {
      std::string row;
      for (uint32_t x = 0; x < target_image->width; ++x) {
        const uint32_t v = read_pixel(target_image, static_cast<float>(x), static_cast<float>(y));
        row += v == kInk ? '#' : v == 0 ? '.' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(TriangleFill, FlatBottomFillsEdgeToEdgeAndOutlines) {
  use_target(8, 6);
  // Given out of order: the sort and the exchange of the bottom points give
  // (2,0), (0,4), (6,4).
  fill_triangle(6, 4, 2, 0, 0, 4, kInk);
  EXPECT_EQ(picture(), (std::vector<std::string>{
                           "..#.....",
                           ".###....",
                           ".####...",
                           "######..",
                           "#######.",
                           "........",
                       }));
}

TEST_F(TriangleFill, FlatTop) {
  use_target(12, 8);
  fill_triangle(9, 1, 4, 6, 1, 1, kInk);
  EXPECT_EQ(picture(), (std::vector<std::string>{
                           "............",
                           ".#########..",
                           ".########...",
                           "..######....",
                           "..#####.....",
                           "...###......",
                           "...##.......",
                           "............",
                       }));
}

TEST_F(TriangleFill, NegativeSlopeTruncatesTowardZero) {
  use_target(14, 5);
  // Left edge 10 -> 5 over 3 rows: step -1280 / 3 = -426 (a floored -427
  // would reach column 4 on row 3, outside the outline).
  fill_triangle(10, 0, 5, 3, 12, 3, kInk);
  EXPECT_EQ(picture(), (std::vector<std::string>{
                           "..........#...",
                           "........####..",
                           "......######..",
                           ".....########.",
                           "..............",
                       }));
}

TEST_F(TriangleFill, SplitTriangleInAnyVertexOrder) {
  // Split at xs = 1 into (0,0),(1,5),(10,5) and (1,5),(10,5),(2,10); row 5
  // is filled by both halves. The upper half's 0..0 span on row 0 is skipped
  // but its outline covers (0,0) and (1,0).
  const std::vector<std::string> expected = {
      "##..........",
      "####........",
      "######......",
      "########....",
      "##########..",
      "###########.",
      ".#########..",
      ".#######....",
      ".######.....",
      ".####.......",
      ".##.........",
      "............",
  };
  std::array<std::array<int16_t, 2>, 3> v = {{{0, 0}, {10, 5}, {2, 10}}};
  std::sort(v.begin(), v.end());
  do {
    use_target(12, 12);
    fill_triangle(v[0][0], v[0][1], v[1][0], v[1][1], v[2][0], v[2][1], kInk);
    EXPECT_EQ(picture(), expected) << v[0][0] << "," << v[0][1] << " " << v[1][0] << "," << v[1][1];
    TearDown();
  } while (std::next_permutation(v.begin(), v.end()));
}

TEST_F(TriangleFill, OneRowTriangleIsItsOutlineOnlyWhenFlat) {
  use_target(12, 5);
  fill_triangle(2, 3, 9, 3, 5, 3, kInk);
  fill_triangle_patterned(1, 1, 9, 1, 5, 1, kInk, 1);
  EXPECT_EQ(picture(), (std::vector<std::string>{
                           "............",
                           "............",
                           "............",
                           "..########..",
                           "............",
                       }));
}

TEST_F(TriangleFill, NothingAtAllOutsideTheRowRange) {
  // The image is taller than render_height: an outline would show there.
  use_target(10, 4, 10, 10);
  fill_triangle(0, 4, 8, 6, 3, 9, kInk);  // first row at H
  fill_triangle(0, -9, 8, -1, 3, -5, kInk);  // last row above the image
  fill_triangle_patterned(0, 4, 8, 6, 3, 9, kInk, 1);
  for (const std::string& row : picture()) EXPECT_EQ(row, "..........");
}

TEST_F(TriangleFill, ZeroZeroSpanSkippedByFlatFillerOnly) {
  // With a one-column target every span is 0..0. The outline crosses column
  // 0 only on rows 0 and 10.
  use_target(1, 12);
  fill_triangle(-10, 0, 10, 0, 0, 10, kInk);
  std::string flat;
  for (const std::string& row : picture()) flat += row;
  EXPECT_EQ(flat, "#.........#.");

  TearDown();
  use_target(1, 12);
  // Code 1: even rows solid; odd rows start 0x5555 or 0xAAAA by ((row>>1)^0)&1.
  fill_triangle_patterned(-10, 0, 10, 0, 0, 10, kInk, 1);
  std::string patterned;
  for (const std::string& row : picture()) patterned += row;
  EXPECT_EQ(patterned, "#.###.###.#.");
}

TEST_F(TriangleFill, StartAboveImageAdvancesEdgesAndStopsAtLastRow) {
  // Right edge 2 -> 9 over 20 rows, step 89: after 10 steps column 5. Rows
  // below H - 1 = 3 are not walked although the image goes on.
  use_target(12, 4, 12, 6);
  fill_triangle_patterned(2, -10, 2, 10, 9, 10, kInk, 1);
  EXPECT_EQ(picture(), (std::vector<std::string>{
                           "..####......",
                           "...#.#......",
                           "..#####.....",
                           "..#.#.#.....",
                           "............",
                           "............",
                       }));
}

TEST_F(TriangleFill, SpanClampsToRenderWidth) {
  struct Case {
    const char* what;
    std::array<int16_t, 6> v;
    uint8_t pattern;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Right edge exactly at W*256 ends on column W-1; the left edge on
      // column W leaves row 0 empty.
      {"edges at W", {8, 0, 2, 3, 8, 3}, 1,
       {"................", ".......#........", "....####........", "..#.#.#.........", "................",
        "................"}},
      // L < 0 starts the span, and its mask, on column 0; R far beyond W ends
      // it on W - 1; rows stop at H - 1.
      {"edges beyond", {-3, 0, 20, 0, -3, 40}, 3,
       {"##..##..........", "..##..##........", "##..##..........", "..##..##........", "................",
        "................"}},
  };
  for (const Case& c : cases) {
    use_target(8, 4, 16, 6);
    fill_triangle_patterned(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], kInk, c.pattern);
    EXPECT_EQ(picture(), c.expected) << c.what;
    TearDown();
  }
}

TEST_F(TriangleFill, PatternMasksByRowAndSpanStart) {
  // Flat top (xl,0), (xl+11,0), (xl,48) cut at H = 4: spans xl..xl+11 on
  // row 0 and xl..xl+10 on rows 1 to 3.
  struct Case {
    uint8_t pattern;
    int16_t xl;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> empty(4, "....................");
  const Case cases[] = {
      {1, 4, {"....############....", ".....#.#.#.#.#......", "....###########.....", "....#.#.#.#.#.#....."}},
      // Same columns from an odd start: on row 3, 0x5555 from column 5.
      {1, 5, {".....############...", ".....#.#.#.#.#.#....", ".....###########....", "......#.#.#.#.#....."}},
      {2, 4, {"....................", "....#.#.#.#.#.#.....", "....................", ".....#.#.#.#.#......"}},
      {3, 4, {"....##..##..##......", "......##..##..#.....", "....##..##..##......", "......##..##..#....."}},
      // Codes 3 to 6 follow the span's own start.
      {3, 5, {".....##..##..##.....", ".......##..##..#....", ".....##..##..##.....", ".......##..##..#...."}},
      {4, 4, {"......##..##..##....", "....##..##..##......", "......##..##..#.....", "....##..##..##......"}},
      {5, 4, {"....##.#.##.##.#....", ".....##.#.##.##.....", "....##.#.##.##......", ".....##.#.##.##....."}},
      {6, 4, {".....##.#.##.##.....", "....##.#.##.##......", ".....##.#.##.##.....", "....##.#.##.##......"}},
      {0, 4, empty},
      {7, 4, empty},
      {8, 4, empty},
      {255, 4, empty},
  };
  for (const Case& c : cases) {
    use_target(20, 4);
    fill_triangle_patterned(c.xl, 0, static_cast<int16_t>(c.xl + 11), 0, c.xl, 48, kInk, c.pattern);
    EXPECT_EQ(picture(), c.expected) << "pattern " << int{c.pattern} << " from column " << c.xl;
    TearDown();
  }
}

TEST_F(TriangleFill, PatternedSplitDrawsBothHalvesWithoutOutline) {
  // The split example through code 1: the fill alone, without the outline
  // pixels (0,0), (1,0), (3,1), ... that the flat filler adds.
  use_target(12, 12);
  fill_triangle_patterned(0, 0, 10, 5, 2, 10, kInk, 1);
  EXPECT_EQ(picture(), (std::vector<std::string>{
                           "#...........",
                           ".#..........",
                           "#####.......",
                           "#.#.#.#.....",
                           "#########...",
                           ".#.#.#.#.#..",
                           ".########...",
                           "..#.#.#.....",
                           ".#####......",
                           ".#.#........",
                           ".##.........",
                           "............",
                       }));
}

TEST_F(TriangleFill, FarVerticesWrapWithoutFault) {
  // Vertices at the ends of the 16-bit range: the split product and the
  // start-row advance overflow 32 bits and wrap. The first triangle covers
  // the whole image; the second only has to finish.
  use_target(16, 16);
  fill_triangle(-32768, -32768, 32767, 0, 0, 32767, kInk);
  for (const std::string& row : picture()) EXPECT_EQ(row, std::string(16, '#'));
  fill_triangle(-32768, -32768, 0, 32766, 32767, 32767, kInk);
  fill_triangle_patterned(-32768, -32768, 0, 32766, 32767, 32767, kInk, 5);
  fill_triangle_patterned(32767, -32768, -32768, 32767, 32767, 32767, kInk, 1);
}

}  // namespace
