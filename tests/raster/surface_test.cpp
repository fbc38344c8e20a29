/*
 * Checks pixel drawing: rounding, lines, boxes, circles, text, image layout and the life of the
 * display. Many tests paint in one colour on a known background, collect the changed pixels with
 * written, and compare them with a listed set or with reference_line and reference_circle, slow
 * versions of the rules that clip only as they write. Random inputs come from fixed seeds, so a
 * failure repeats. The display has to be open before an image is made or drawn on; the fixture
 * sees to that and frees the images. The pen position is shared by the drawing calls.
 */
#include "raster/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "raster/font8x8.h"

namespace {

using Pixels = std::set<std::pair<int64_t, int64_t>>;

constexpr uint32_t kBack = 0x11223344u;
constexpr uint32_t kInk = 0xAABBCCDDu;

class Surface : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(open_standard_display(), 0); }
  void TearDown() override {
    for (Image* image : images_) image_destroy(image);
    close_display();
  }
  Image* make(int32_t width, int32_t height, uint32_t fill = kBack, int32_t depth = 32) {
    Image* image = image_create(width, height, fill, depth, false);
    images_.push_back(image);
    return image;
  }
  std::vector<Image*> images_;
};

// Every pixel of a 4-byte image that no longer holds the background.
Pixels written(const Image* image, uint32_t back = kBack) {
  // Reading leaves the pen alone, so this may be called between two steps of a pen test. A pixel
  // painted in the background colour is not seen as written.
  Pixels out;
  for (int64_t y = 0; y < image->height; ++y)
    for (int64_t x = 0; x < image->width; ++x)
      if (read_pixel(image, static_cast<float>(x), static_cast<float>(y)) != back) out.insert({x, y});
  return out;
}

// The line rule written out step by step over the whole line, restricted to
// the target only when a pixel is written.
Pixels reference_line(int64_t w, int64_t h, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint16_t style) {
  Pixels out;
  if (std::max(x1, x2) < 0 || std::min(x1, x2) > w - 1 || std::max(y1, y2) < 0 || std::min(y1, y2) > h - 1)
    return out;
  const int64_t dx = std::abs(x2 - x1);
  const int64_t dy = std::abs(y2 - y1);
  const int64_t sx = x2 >= x1 ? 1 : -1;
  const int64_t sy = y2 >= y1 ? 1 : -1;
  auto put = [&](int64_t k, int64_t x, int64_t y) {
    // Step k uses mask bit 15 - k % 16: step 0 the top bit, step 15 the lowest, step 16 the top
    // bit again. Steps outside the target count too, so clipping does not shift the pattern.
    if (((style >> (15 - k % 16)) & 1) && x >= 0 && x < w && y >= 0 && y < h) out.insert({x, y});
  };
  if (dx == 0) {
    for (int64_t k = 0; k <= dy; ++k) put(k, x1, y1 + k * sy);
  } else if (dy == 0) {
    for (int64_t k = 0; k <= dx; ++k) put(k, x1 + k * sx, y1);
  } else if (dx >= dy) {
    // From (0, 0) to (2, 1) e starts at 2 * 1 - 2 = 0, so the tie already moves y after the first
    // pixel: (0, 0), (1, 1), (2, 1). Walked from the other end the tie gives (2, 1), (1, 0), (0,
    // 0), so the order of the ends matters.
    int64_t e = 2 * dy - dx, x = x1, y = y1;
    for (int64_t k = 0; k <= dx; ++k) {
      put(k, x, y);
      if (e >= 0) y += sy, e -= 2 * dx;
      e += 2 * dy, x += sx;
    }
  } else {
    int64_t e = 2 * dx - dy, x = x1, y = y1;
    for (int64_t k = 0; k <= dy; ++k) {
      put(k, x, y);
      if (e >= 0) x += sx, e -= 2 * dy;
      e += 2 * dx, y += sy;
    }
  }
  return out;
}

// The circle rule with its done flag per row, in 64-bit arithmetic.
Pixels reference_circle(int64_t w, int64_t h, int64_t cx, int64_t cy, float radius) {
  Pixels out;
  if (!(radius > 0.0f)) return out;
  std::vector<bool> done(static_cast<size_t>(h), false);
  auto span = [&](int64_t row, int64_t left, int64_t right) {
    // The walk can come back to a row after x has shrunk. The flag keeps the first span, and later
    // ones lie inside it, since x_left only grows and x_right only shrinks.
    if (row < 0 || row > h - 1 || right < 0 || left > w - 1 || done[static_cast<size_t>(row)]) return;
    done[static_cast<size_t>(row)] = true;
    for (int64_t x = std::max<int64_t>(left, 0); x <= std::min(right, w - 1); ++x) out.insert({x, row});
  };
  const double a = radius;
  const double b = radius;
  // The difference is taken in double and then cut towards zero, which makes the spans uneven:
  // centre 10 and radius 1.5 give 8.5 and 11.5, so columns 8 to 11, two left of the centre and one
  // right.
  int64_t x_left = static_cast<int64_t>(static_cast<double>(cx) - a);
  int64_t x_right = static_cast<int64_t>(static_cast<double>(cx) + a);
  span(cy, x_left, x_right);
  const auto aq = static_cast<int64_t>(a * a);
  const auto bq = static_cast<int64_t>(b * b);
  auto r = static_cast<int64_t>(a * static_cast<double>(bq));
  const int64_t dxs = 2 * aq, dys = 2 * bq;
  int64_t rx = 2 * r, ry = 0;
  auto x = static_cast<int64_t>(a);
  int64_t y_low = cy, y_high = cy;
  // For radius 1 at centre 10, r starts at 1: the first pass moves both rows out by one, r drops
  // to -1, and x falls to 0 with both edges at 10. That leaves the plus of CircleCases: 9 to 11 on
  // the middle row, 10 alone above and below.
  while (x > 0) {
    if (r > 0) ++y_low, --y_high, ry += dxs, r -= ry;
    if (r <= 0) --x, ++x_left, --x_right, rx -= dys, r += rx;
    span(y_low, x_left, x_right);
    span(y_high, x_left, x_right);
  }
  return out;
}

void clear(Image* image, uint32_t colour = kBack) {
  // The corners lie beyond the target on both sides and clipping does the rest. Row padding is not
  // touched. A pen test has to place the pen again after this call.
  draw_line(image, -1.0f, -1.0f, 1e9f, 1e9f, colour, kFilledBox, kSolid, kAbsolute);
}

TEST(Rounding, HalfAwayFromZeroInDouble) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float v;
    int64_t pixel;
  } cases[] = {
      {0.5f, 1}, {-0.5f, -1}, {2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-2.49f, -2},
      // In float, 0.49999997 + 0.5 rounds up to 1.
      {0.49999997f, 0}, {-0.49999997f, 0}, {0.0f, 0}, {-0.0f, 0}, {8388609.0f, 8388609},
      {1e30f, int64_t{1} << 60}, {-inf, -(int64_t{1} << 60)}, {std::nanf(""), 0},
  };
  // 8388609 is 2^23 + 1, where floats are 1 apart: adding 0.5 in float would give 8388610, so the
  // sum has to be taken wider. Values beyond reach are clamped to 2^60 on either side, and NaN
  // becomes 0.
  for (const auto& c : cases) EXPECT_EQ(round_coordinate(c.v), c.pixel) << c.v;
}

TEST_F(Surface, DrawingUsesTheRounding) {
  Image* image = make(8, 4);
  set_pixel(image, 2.5f, 0.49999997f, kInk);
  draw_line(image, -0.5f, 2.49f, -0.5f, 3.0f, kInk, kLineKind, kSolid, kAbsolute);  // column -1
  EXPECT_EQ(written(image), (Pixels{{3, 0}}));
}

TEST_F(Surface, LineCases) {
  const struct {
    float x1, y1, x2, y2;
    // 0xAAAA paints even steps, 0x5555 odd ones, and 0x7FFF drops step 0, so a line of one pixel
    // vanishes. The row from x = -5 reaches column 0 at step 5, which is off, so its first visible
    // pixel is column 1 at step 6.
    uint16_t style;
    Pixels pixels;
  } cases[] = {
      {3, 5, 3, 5, 0xFFFF, {{3, 5}}},
      {3, 5, 3, 5, 0x7FFF, {}},
      {0, 0, 2, 1, 0xFFFF, {{0, 0}, {1, 1}, {2, 1}}},
      {2, 1, 0, 0, 0xFFFF, {{2, 1}, {1, 0}, {0, 0}}},
      {0, 0, 5, 0, 0xAAAA, {{0, 0}, {2, 0}, {4, 0}}},
      {5, 0, 0, 0, 0xAAAA, {{5, 0}, {3, 0}, {1, 0}}},
      {-5, 2, 5, 2, 0xAAAA, {{1, 2}, {3, 2}, {5, 2}}},
      {0, -5, 0, 3, 0x5555, {{0, 0}, {0, 2}}},
      {-20, 3, -2, 6, 0xFFFF, {}},
      {2, 20, 9, 30, 0xFFFF, {}},
      {-3, 4, 100, 4, 0xFFFF, {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}}},
  };
  Image* image = make(10, 8);
  for (const auto& c : cases) {
    clear(image);
    draw_line(image, c.x1, c.y1, c.x2, c.y2, kInk, kLineKind, c.style, kAbsolute);
    EXPECT_EQ(written(image), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

// Random lines of every direction, with ends inside, near and far outside,
// drawn with clipped-step skipping, against the whole walk.
TEST_F(Surface, LinesMatchTheFullWalkRestrictedToTheTarget) {
  const uint16_t styles[] = {0xFFFF, 0xAAAA, 0x5555, 0x7FFF, 0xCCCC, 0x3333, 0x8001, 0x0001, 0x1234};
  const struct {
    int32_t w, h;
  } targets[] = {{29, 19}, {1, 7}, {64, 1}};
  std::mt19937_64 random(20261222);
  // Four ranges with equal odds: from one pixel outside to one outside, about 60 around the
  // middle, up to 6000 and up to 200000 away. These are whole numbers far below 2^24, so the casts
  // to float below are exact.
  auto coordinate = [&](int64_t extent) -> int64_t {
    switch (random() % 4) {
      case 0: return static_cast<int64_t>(random() % static_cast<uint64_t>(extent + 2)) - 1;
      case 1: return static_cast<int64_t>(random() % 121) - 60 + extent / 2;
      case 2: return static_cast<int64_t>(random() % 12001) - 6000;
      default: return static_cast<int64_t>(random() % 400001) - 200000;
    }
  };
  for (const auto& t : targets) {
    Image* image = make(t.w, t.h);
    for (int n = 0; n < 1500; ++n) {
      int64_t x1 = coordinate(t.w), y1 = coordinate(t.h), x2 = coordinate(t.w), y2 = coordinate(t.h);
      if (n % 7 == 0) y2 = y1;                              // horizontal
      if (n % 11 == 0) x2 = x1;                             // vertical
      // The three rules can meet: where n is a multiple of both 7 and 11 the line is a single
      // point, and the diagonal rule runs last, so it overrides a horizontal line.
      if (n % 13 == 0) y2 = y1 + (x2 - x1) * (n % 2 ? 1 : -1);  // diagonal
      const uint16_t style = n % 10 == 9 ? static_cast<uint16_t>(random()) : styles[n % 9];
      clear(image);
      draw_line(image, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                kInk, kLineKind, style, kAbsolute);
      ASSERT_EQ(written(image), reference_line(t.w, t.h, x1, y1, x2, y2, style))
          << t.w << "x" << t.h << " " << x1 << "," << y1 << " " << x2 << "," << y2 << " style " << style;
    }
  }
}

// Lines with both ends inside take a walk of their own (over addresses when
// solid): every direction and length, against the whole walk.
TEST_F(Surface, LinesWithBothEndsInsideMatchTheWalk) {
  Image* image = make(29, 19);
  std::mt19937_64 random(7);
  for (int n = 0; n < 2000; ++n) {
    const int64_t x1 = static_cast<int64_t>(random() % 29), y1 = static_cast<int64_t>(random() % 19);
    const int64_t x2 = static_cast<int64_t>(random() % 29), y2 = static_cast<int64_t>(random() % 19);
    const uint16_t style = n % 3 == 0 ? static_cast<uint16_t>(random()) : kSolid;
    clear(image);
    draw_line(image, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
              kInk, kLineKind, style, kAbsolute);
    ASSERT_EQ(written(image), reference_line(29, 19, x1, y1, x2, y2, style))
        << x1 << "," << y1 << " " << x2 << "," << y2 << " style " << style;
  }
}

TEST_F(Surface, LinesWithEndsBeyondAnyWalk) {
  Image* image = make(16, 12);
  // A diagonal through the origin from 2^40 steps away keeps its pattern phase.
  draw_line(image, -1099511627776.0f, -1099511627776.0f, 1099511627776.0f, 1099511627776.0f, kInk, kLineKind,
            0xAAAA, kAbsolute);
  Pixels expected;
  // Column 0 is step 2^40, a multiple of 16, so it meets the top bit of 0xAAAA and the even
  // columns are painted.
  for (int64_t t = 0; t < 12; t += 2) expected.insert({t, t});
  EXPECT_EQ(written(image), expected);
  // Clamped far beyond: still the same step count modulo 16 and the same row.
  clear(image);
  draw_line(image, -1e30f, 3.0f, 1e30f, 3.0f, kInk, kLineKind, 0xC000, kAbsolute);
  // The first end is clamped to -2^60, again a multiple of 16 steps before column 0, so the two
  // top bits of 0xC000 fall on columns 0 and 1.
  EXPECT_EQ(written(image), (Pixels{{0, 3}, {1, 3}}));
  // A shallow line of slope 1/2 starting inside: y = floor((k + 1) / 2).
  clear(image);
  draw_line(image, 0.0f, 0.0f, 1099511627776.0f, 549755813888.0f, kInk, kLineKind, kSolid, kAbsolute);
  expected.clear();
  // dy is exactly half of dx, so e starts at 0 and the tie moves y right after the first pixel:
  // columns 0 to 4 get rows 0, 1, 1, 2, 2.
  for (int64_t k = 0; k < 16; ++k) expected.insert({k, (k + 1) / 2});
  EXPECT_EQ(written(image), expected);
}

// Sums of the relative modes are taken in float: 0.25 + (0.25 - 2^-26) is
// 0.5 in float (pixel 1) but below 0.5 in double (pixel 0).
TEST_F(Surface, CoordinateModesAndThePen) {
  Image* image = make(8, 2);
  const float nearly_quarter = 0.25f - 0x1p-26f;
  // Floats just below 0.5 are 2^-25 apart, so the sum 0.5 - 2^-26 lies halfway and rounds to the
  // even neighbour, 0.5.
  draw_line(image, 0.25f, 0.0f, nearly_quarter, 0.0f, kInk, kLineKind, kSolid, kSecondRelative);
  EXPECT_EQ(written(image), (Pixels{{0, 0}, {1, 0}}));
  float px, py;
  pen_position(&px, &py);
  EXPECT_EQ(px, 0.5f);
  EXPECT_EQ(py, 0.0f);

  clear(image);
  set_pixel(image, 0.25f, 1.0f, kBack);  // pen only
  // The offset is added to the pen at (0.25, 1), giving (0.5, 1) and so column 1; the second end
  // is absolute. Summed in double, the line would start at column 0.
  draw_line(image, nearly_quarter, 0.0f, 3.0f, 1.0f, kInk, kLineKind, kSolid, kFirstFromPen);
  EXPECT_EQ(written(image), (Pixels{{1, 1}, {2, 1}, {3, 1}}));
  pen_position(&px, &py);
  EXPECT_EQ(px, 3.0f);

  // A zero offset from the pen continues where the previous edge ended.
  clear(image);
  draw_line(image, 6.4f, 0.0f, 6.4f, 1.0f, kInk, kLineKind, kSolid, kAbsolute);
  // The pen still holds 6.4, so this line starts from the same unrounded point, (6, 1) in pixels,
  // and the two edges share that pixel.
  draw_line(image, 0.0f, 0.0f, 4.0f, 1.0f, kInk, kLineKind, kSolid, kFirstFromPen);
  EXPECT_EQ(written(image), (Pixels{{6, 0}, {6, 1}, {5, 1}, {4, 1}}));

  // The pen follows circles, pixels and text, but not reads or empty circles.
  fill_circle(image, 1.25f, 0.75f, 1.0f, kInk);
  pen_position(&px, &py);
  EXPECT_EQ(px, 1.25f);
  EXPECT_EQ(py, 0.75f);
  fill_circle(image, 5.0f, 5.0f, 0.0f, kInk);
  read_pixel(image, 7.0f, 7.0f);
  draw_text(image, 2.5f, -3.0f, "", kInk);
  pen_position(&px, &py);
  EXPECT_EQ(px, 2.5f);
  EXPECT_EQ(py, -3.0f);
}

TEST_F(Surface, BoxesIgnoreCornerOrderAndClip) {
  Image* image = make(12, 12);
  // The style is 0 and the box still fills 10 x 10 = 100 pixels: filled boxes ignore the line
  // style.
  draw_line(image, 0, 0, 9, 9, kInk, kFilledBox, 0x0000, kAbsolute);
  const Pixels forward = written(image);
  EXPECT_EQ(forward.size(), 100u);
  clear(image);
  draw_line(image, 9, 9, 0, 0, kInk, kFilledBox, kSolid, kAbsolute);
  EXPECT_EQ(written(image), forward);

  clear(image);
  draw_line(image, 10, -4, 30, 1, kInk, kFilledBox, kSolid, kAbsolute);
  EXPECT_EQ(written(image), (Pixels{{10, 0}, {11, 0}, {10, 1}, {11, 1}}));

  // An outline whose left and bottom edges lie outside.
  clear(image);
  draw_line(image, 5, 20, -2, 9, kInk, kBoxOutline, kSolid, kAbsolute);
  EXPECT_EQ(written(image), (Pixels{{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}, {5, 10}, {5, 11}}));
}

// Runs stop at the last column: the row padding keeps the image's fill.
TEST_F(Surface, RunsLeaveRowPaddingAlone) {
  for (const int32_t depth : {8, 16, 32}) {
    Image* image = make(5, 3, 0x00123456u, depth);
    ImageInfo before;
    image_info(image, &before);
    // The copy spans the full pitch, so it includes the padding: 5 pixels of 4 bytes take 20 of a
    // 32-byte row. White stores 0xFF in every byte at the three depths, so one comparison serves
    // them all.
    const std::vector<uint8_t> original(before.pixels, before.pixels + before.pitch * before.height);
    draw_line(image, -3, -3, 40, 40, 0xFFFFFFFFu, kFilledBox, kSolid, kAbsolute);
    fill_circle(image, 2, 1, 30.0f, 0xFFFFFFFFu);
    draw_line(image, -9, 2, 90, 2, 0xFFFFFFFFu, kLineKind, kSolid, kAbsolute);
    const int32_t row_bytes = 5 * before.bytes_per_pixel;
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t i = 0; i < before.pitch; ++i) {
        const uint8_t byte = before.pixels[y * before.pitch + i];
        EXPECT_EQ(byte, i < row_bytes ? 0xFF : original[y * before.pitch + i]) << depth << " " << y << " " << i;
      }
    }
  }
}

// Every run length at every start column, with 32-byte and with 16-byte
// stores: exactly the run is written, its neighbours keep their value.
TEST_F(Surface, RunFillsOfEveryLengthAndAlignment) {
  for (const bool wide : {true, false}) {
    allow_wide_fill(wide);
    for (const int32_t depth : {16, 32}) {
      Image* image = make(100, 1, 0, depth);
      ImageInfo info;
      image_info(image, &info);
      for (int32_t start = 0; start < 16; ++start) {
        for (int32_t length = 1; length <= 80; ++length) {
          clear(image, 0);
          draw_line(image, static_cast<float>(start), 0, static_cast<float>(start + length - 1), 0, 0xFFFFFFFFu,
                    kLineKind, kSolid, kAbsolute);
          for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(read_pixel(image, static_cast<float>(x), 0) != 0, x >= start && x < start + length)
                << (wide ? "wide " : "16-byte ") << depth << " start " << start << " length " << length << " x " << x;
        }
      }
    }
  }
  // The switch outlives this test, so it goes back to on for the tests after it.
  allow_wide_fill(true);
}

// Styled rightward rows are painted a mask period at a time: every start
// (clipped or not) and length at every depth, against the per-step rule,
// with the row's padding and the next row untouched.
TEST_F(Surface, StyledRowsOfEveryStartAndLengthPerDepth) {
  constexpr int32_t kWidth = 70;
  for (const int32_t depth : {8, 16, 32}) {
    Image* image = make(kWidth, 2, 0x00123456u, depth);
    ImageInfo info;
    image_info(image, &info);
    const std::vector<uint8_t> blank(info.pixels, info.pixels + info.pitch * info.height);
    const int32_t bpp = info.bytes_per_pixel;
    // The value as it lies in memory: full colour, 565, or the low byte. The copies below take its
    // first bpp bytes, which are the low ones on a little-endian machine.
    const uint32_t stored = depth == 32 ? kInk : depth == 16 ? colour_to_565(kInk) : (kInk & 0xFFu);
    for (const uint16_t style : {0xAAAA, 0x6B6B, 0x1234, 0x8001, 0x0000}) {
      for (int32_t start = -20; start < 20; ++start) {
        for (int32_t length = 1; length <= 90; ++length) {
          // A plain clear would leave damaged padding in place and blame the next case; copying
          // the bytes back resets both rows in full.
          std::memcpy(info.pixels, blank.data(), blank.size());
          const int32_t end = start + length - 1;
          draw_line(image, static_cast<float>(start), 0, static_cast<float>(end), 0, kInk, kLineKind, style,
                    kAbsolute);
          std::vector<uint8_t> expected = blank;
          // The mask follows the distance from the unclipped start: with start -20, column 0 is
          // step 20 and takes bit 15 - 4 = 11.
          for (int32_t x = std::max(start, 0); x <= std::min(end, kWidth - 1); ++x)
            if ((style >> (15 - (x - start) % 16)) & 1) std::memcpy(expected.data() + x * bpp, &stored, bpp);
          ASSERT_TRUE(std::equal(expected.begin(), expected.end(), info.pixels))
              << depth << " style " << style << " start " << start << " length " << length;
        }
      }
    }
  }
}

TEST_F(Surface, ColoursAsStoredPerDepth) {
  EXPECT_EQ(colour_to_565(0xFFFFFFFFu), 0xFFFF);
  EXPECT_EQ(colour_to_565(0x00FF0000u), 0xF800);
  EXPECT_EQ(colour_to_565(0x0000FF00u), 0x07E0);
  EXPECT_EQ(colour_to_565(0x000000FFu), 0x001F);
  EXPECT_EQ(colour_to_565(0xFF070307u), 0x0000);  // low bits fall away
  // 0x88 >> 3 = 17, 0x44 >> 2 = 17 and 0x22 >> 3 = 4, so 17 * 2048 + 17 * 32 + 4 = 0x8A24.
  EXPECT_EQ(colour_to_565(0x00884422u), 0x8A24);
  const struct {
    int32_t depth;
    uint32_t stored;
  } cases[] = {{32, 0x00FF00FFu}, {16, 0xF81Fu}, {8, 0xFFu}};
  for (const auto& c : cases) {
    Image* image = make(4, 4, 0, c.depth);
    set_pixel(image, 1, 1, 0x00FF00FFu);
    EXPECT_EQ(read_pixel(image, 1, 1), c.stored) << c.depth;
    EXPECT_EQ(read_pixel(image, 0, 0), 0u);
  }
}

TEST_F(Surface, ImageCreation) {
  const struct {
    // A depth of 0 or -7 is taken as 32. The pitch is the row's bytes rounded up to a multiple of
    // 16: 5 x 4 = 20 gives 32, and 17 x 1 gives 32. Depths 17, 24 and 33 are refused, as are sizes
    // of zero or less.
    int32_t width, height, depth;
    bool made;
    int32_t bpp, pitch;
  } cases[] = {
      {1, 1, 32, true, 4, 16},  {5, 2, 0, true, 4, 32},       {5, 2, -7, true, 4, 32}, {3, 1, 1, true, 1, 16},
      {17, 1, 8, true, 1, 32},  {8, 1, 9, true, 2, 16},       {9, 1, 16, true, 2, 32}, {4, 1, 25, true, 4, 16},
      {1, 1, 17, false, 0, 0},  {1, 1, 24, false, 0, 0},      {1, 1, 33, false, 0, 0}, {1, 1, INT32_MAX, false, 0, 0},
      {0, 10, 32, false, 0, 0}, {10, 0, 32, false, 0, 0},     {-1, 5, 32, false, 0, 0},
      {INT32_MAX, 1, 32, false, 0, 0},  // a pitch beyond 32 bits
  };
  for (const auto& c : cases) {
    Image* image = image_create(c.width, c.height, 0, c.depth, true);
    ASSERT_EQ(image != nullptr, c.made) << c.width << "x" << c.height << " depth " << c.depth;
    if (image == nullptr) continue;
    ImageInfo info;
    EXPECT_EQ(image_info(image, &info), 0);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bytes_per_pixel, c.bpp);
    EXPECT_EQ(info.pitch, c.pitch);
    // A 32-byte header comes first and the pixels follow in the same block, so the first pixel is
    // 32 bytes in and the size counts both.
    EXPECT_EQ(info.size, 32 + int64_t{c.height} * c.pitch);
    EXPECT_EQ(info.pixels, reinterpret_cast<uint8_t*>(image) + 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.pixels) % 16, 0u);
    EXPECT_EQ(image->type_tag, 7u);
    image_destroy(image);
  }
}

// The fill covers every byte, padding included: the default fill of each
// depth, or the given colour converted.
TEST_F(Surface, ImageFills) {
  const struct {
    int32_t depth;
    bool default_fill;
    uint32_t fill;
    // Bytes in memory order, lowest first: the default 0xFFFF00FF is stored as FF 00 FF FF, and
    // 0x8A24 as 24 8A. With default_fill set, the given fill is ignored.
    std::vector<uint8_t> pixel;
  } cases[] = {
      {32, true, 0x12345678u, {0xFF, 0x00, 0xFF, 0xFF}}, {16, true, 0x12345678u, {0x1F, 0xF8}},
      {8, true, 0x12345678u, {0x00}},                    {32, false, 0x00FF00FFu, {0xFF, 0x00, 0xFF, 0x00}},
      {16, false, 0x00884422u, {0x24, 0x8A}},            {8, false, 0x12345678u, {0x78}},
  };
  for (const auto& c : cases) {
    Image* image = image_create(3, 2, c.fill, c.depth, c.default_fill);
    ASSERT_NE(image, nullptr);
    ImageInfo info;
    image_info(image, &info);
    for (int32_t i = 0; i < info.pitch * info.height; ++i)
      EXPECT_EQ(info.pixels[i], c.pixel[static_cast<size_t>(i) % c.pixel.size()]) << c.depth << " byte " << i;
    image_destroy(image);
  }
  Image* one = image_create(1, 1, 0, 32, true);
  EXPECT_EQ(read_pixel(one, 0, 0), 0xFFFF00FFu);
  image_destroy(one);
}

// An image made for painting skips only the fill that painting replaces:
// once every pixel is painted, its bytes, padding included, are those of an
// image made with the default fill.
TEST_F(Surface, ImagesForPaintingMatchFilledOnesOncePainted) {
  for (const int32_t depth : {32, 16, 8}) {
    Image* filled = image_create(3, 2, 0, depth, true);
    Image* painted = image_create_for_painting(3, 2, depth);
    ASSERT_NE(painted, nullptr);
    // Painting both the same way makes the pixels equal, so a difference in memcmp can only come
    // from the padding bytes or from a pixel left unpainted.
    clear(filled, kInk);
    clear(painted, kInk);
    ImageInfo a;
    ImageInfo b;
    image_info(filled, &a);
    image_info(painted, &b);
    ASSERT_EQ(a.size, b.size);
    EXPECT_EQ(std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.pitch * a.height)), 0) << depth;
    image_destroy(filled);
    image_destroy(painted);
  }
  EXPECT_EQ(image_create_for_painting(0, 2, 32), nullptr);
  EXPECT_EQ(image_create_for_painting(2, 2, 24), nullptr);
}

TEST_F(Surface, ImageInfoOfNone) {
  ImageInfo info{1, 2, 3, 4, reinterpret_cast<uint8_t*>(&info), 5};
  EXPECT_NE(image_info(nullptr, &info), 0);
  EXPECT_EQ(info.width, -1);
  EXPECT_EQ(info.height, -1);
  EXPECT_EQ(info.bytes_per_pixel, -1);
  EXPECT_EQ(info.pitch, -1);
  EXPECT_EQ(info.pixels, nullptr);
  EXPECT_EQ(info.size, -1);
  image_destroy(nullptr);
}

TEST_F(Surface, ReadPixel) {
  Image* image = make(6, 4, 0xFFFFFFFFu);
  set_pixel(image, 2, 3, 0x00FF00FFu);
  EXPECT_EQ(read_pixel(image, 2, 3), 0x00FF00FFu);
  EXPECT_EQ(read_pixel(image, 1.5f, 2.5f), 0x00FF00FFu);
  EXPECT_EQ(read_pixel(image, 0, 0), 0xFFFFFFFFu);  // stored, not told apart from outside
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{-1, 0}, {6, 0}, {0, -1}, {0, 4}, {-0.5f, 0}})
    EXPECT_EQ(read_pixel(image, x, y), 0xFFFFFFFFu) << x << "," << y;
  Image* wide = make(6, 4, 0x00884422u, 16);
  EXPECT_EQ(read_pixel(wide, 5, 3), 0x8A24u);
}

TEST_F(Surface, CircleCases) {
  // Centre (10, 10): the rows each radius covers, as (row, left, right).
  const struct {
    // Radius 0.4 spans trunc(9.6) = 9 to trunc(10.4) = 10 on the centre row, and since trunc(0.4)
    // = 0 the walk adds no other rows. A NaN radius is not greater than 0, so it draws nothing.
    float radius;
    std::vector<std::vector<int64_t>> spans;
  } cases[] = {
      {1.0f, {{9, 10, 10}, {10, 9, 11}, {11, 10, 10}}},
      {2.0f, {{8, 10, 10}, {9, 9, 11}, {10, 8, 12}, {11, 9, 11}, {12, 10, 10}}},
      {0.4f, {{10, 9, 10}}},
      {1.5f, {{9, 9, 10}, {10, 8, 11}, {11, 9, 10}}},
      {0.99999994f, {{10, 9, 10}}},  // 10 + a is below 11 in double
      {0.0f, {}},
      {-1.0f, {}},
      {std::nanf(""), {}},
  };
  Image* image = make(21, 21);
  for (const auto& c : cases) {
    clear(image);
    fill_circle(image, 10.0f, 10.0f, c.radius, kInk);
    Pixels expected;
    for (const auto& s : c.spans)
      for (int64_t x = s[1]; x <= s[2]; ++x) expected.insert({x, s[0]});
    EXPECT_EQ(written(image), expected) << c.radius;
  }
}

TEST_F(Surface, CircleCutAtTheTopKeepsItsRows) {
  Image* cut = make(21, 21);
  Image* whole = make(21, 31);
  fill_circle(cut, 10.0f, 2.0f, 6.5f, kInk);
  fill_circle(whole, 10.0f, 12.0f, 6.5f, kInk);
  Pixels shifted;
  for (const auto& [x, y] : written(whole))
    if (y >= 10) shifted.insert({x, y - 10});
  EXPECT_EQ(written(cut), shifted);
}

// Random centres (inside, near and far outside) and radii, plus radii whose
// set-up truncates differently in float than in double, against the rule
// with its done flags.
TEST_F(Surface, CirclesMatchTheRowByRowRule) {
  constexpr int32_t w = 37, h = 23;
  Image* image = make(w, h);
  struct Case {
    float cx, cy, radius;
  };
  std::vector<Case> cases = {
      {10, 10, 5.56776428f},  {-3, 7, 5.56776428f},  {10, 10, 24.0017357f}, {30, -20, 24.0017357f},
      {18, 11, 0.99999994f},  {18, 11, 2.99999976f}, {-40, 11, 40.6f},      {18, 30, 8.0f},
      {18, -100000, 100005.5f}, {-600000, 10, 600020.25f}, {18, 1400000, 1400001.0f},
  };
  std::mt19937_64 random(424242);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int n = 0; n < 3000; ++n) {
    Case c;
    c.cx = std::round(unit(random) * (w + 120) - 60) + (n % 3 == 0 ? 0.5f : 0.0f);
    c.cy = std::round(unit(random) * (h + 120) - 60) + (n % 5 == 0 ? -0.5f : 0.0f);
    c.radius = n % 4 == 0 ? unit(random) * 3 : unit(random) * 90;
    if (n % 50 == 0) {  // a large circle whose edge crosses the target
      const float r = 2000.0f + unit(random) * 30000.0f;
      c.cx = 18.0f;
      // The centre is r rows above or below row 11 and the radius up to 15 larger, so the near
      // edge lies 0 to 15 rows past row 11, and a full walk spends thousands of steps outside the
      // target.
      c.cy = n % 100 == 0 ? -r + 11.0f : r + 11.0f;
      c.radius = r + unit(random) * 15.0f;
    }
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    clear(image);
    fill_circle(image, c.cx, c.cy, c.radius, kInk);
    ASSERT_EQ(written(image),
              reference_circle(w, h, round_coordinate(c.cx), round_coordinate(c.cy), c.radius))
        << c.cx << "," << c.cy << " radius " << c.radius;
  }
}

TEST_F(Surface, HugeCirclesStayBounded) {
  Image* image = make(16, 8);
  fill_circle(image, 8, 4, 3e38f, kInk);
  // The square of 3e38 is far beyond 64-bit integers, so the radius has to be limited; the target
  // must still be covered, 16 x 8 = 128 pixels.
  EXPECT_EQ(written(image).size(), 128u);
  clear(image);
  fill_circle(image, -1e30f, 4, 3e38f, kInk);  // centre clamped, radius limited: far out of reach
  EXPECT_TRUE(written(image).empty());
}

TEST_F(Surface, TextCells) {
  Image* image = make(24, 10);
  draw_text(image, 1.0f, 2.0f, "L", kInk);
  // The stem is column 1 of the cell, the foot row 6, the rest untouched.
  Pixels expected;
  for (int64_t y = 0; y < 7; ++y) expected.insert({1 + 1, 2 + y});
  for (int64_t x = 1; x <= 5; ++x) expected.insert({1 + x, 2 + 6});
  EXPECT_EQ(written(image), expected);

  // Cells follow each other 8 columns apart and are cut at every edge.
  const std::string text = std::string("A\0\xFF", 3) + "gj";
  clear(image);
  draw_text(image, -3.0f, -2.0f, text, kInk);
  expected.clear();
  // The string holds a zero byte in the middle and is drawn by length, so that byte takes a cell
  // like the others.
  for (size_t i = 0; i < text.size(); ++i)
    for (int64_t row = 0; row < 8; ++row)
      for (int64_t k = 0; k < 8; ++k) {
        const int64_t x = -3 + 8 * static_cast<int64_t>(i) + k, y = -2 + row;
        // Bit 0 of a glyph row is the leftmost column. The cast to uint8_t makes 0xFF index 255;
        // as a signed char it would be -1.
        if ((kFont8x8[static_cast<uint8_t>(text[i])][row] >> k) & 1 && x >= 0 && x < 24 && y >= 0 && y < 10)
          expected.insert({x, y});
      }
  EXPECT_EQ(written(image), expected);
  EXPECT_FALSE(expected.empty());
}

TEST(Font, EveryByteHasAGlyphAndPrintablesAreDistinct) {
  std::set<Glyph8x8> printable;
  for (int c = 0; c < 256; ++c) {
    int bits = 0;
    for (uint8_t row : kFont8x8[c]) bits += std::popcount(row);
    if (c == ' ') {
      EXPECT_EQ(bits, 0);
    } else {
      EXPECT_GT(bits, 0) << c;
    }
    if (c >= 0x20 && c < 0x7F) printable.insert(kFont8x8[c]);
  }
  // 0x20 to 0x7E are 95 codes; a smaller set would mean that two of them share a glyph.
  EXPECT_EQ(printable.size(), 95u);
}

TEST(Display, LifecycleAndThePage) {
  EXPECT_EQ(image_create(4, 4, 0, 32, true), nullptr);
  EXPECT_NE(open_display(640, 480, 32, 1, false), 0);  // only the memory-only mode exists
  EXPECT_NE(open_display(0, 480, 32, 1, true), 0);
  EXPECT_FALSE(display_open());
  ASSERT_EQ(open_standard_display(), 0);
  ImageInfo page;
  ASSERT_EQ(image_info(display_page(), &page), 0);
  EXPECT_EQ(page.width, 640);
  EXPECT_EQ(page.height, 480);
  EXPECT_EQ(page.pitch, 2560);
  EXPECT_EQ(read_pixel(nullptr, 639, 479), 0u);
  draw_line(nullptr, 630, 479, 700, 479, kInk, kLineKind, kSolid, kAbsolute);
  EXPECT_EQ(read_pixel(nullptr, 639, 479), kInk);
  EXPECT_EQ(read_pixel(nullptr, 629, 479), 0u);

  uint8_t r = 1, g = 1, b = 1;
  palette_set(300, 10, 20, 30);
  // 300 & 255 is 44, so entry 44 reading as zeros shows that an index past the table is dropped,
  // not wrapped. The variables start at 1 to prove that they were written.
  palette_get(44, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);

  display_lock();
  display_lock();
  EXPECT_EQ(display_lock_count(), 2);
  display_unlock(-1, -1);
  display_unlock(3, 9);
  display_unlock(-1, -1);
  EXPECT_EQ(display_lock_count(), 0);

  // Images outlive the mode; drawing without it does nothing.
  Image* image = image_create(4, 4, 0, 0, true);
  ASSERT_NE(image, nullptr);
  close_display();
  set_pixel(image, 1, 1, kInk);
  draw_line(image, 0, 0, 3, 3, kInk, kFilledBox, kSolid, kAbsolute);
  fill_circle(image, 1, 1, 2, kInk);
  draw_text(image, 0, 0, "A", kInk);
  // With the mode closed the read gives the value for a point outside, not the stored 0xFFFF00FF,
  // so the loop below checks the bytes directly.
  EXPECT_EQ(read_pixel(image, 1, 1), 0xFFFFFFFFu);
  ImageInfo info;
  ASSERT_EQ(image_info(image, &info), 0);
  // kInk has 0xAA in its top byte and the default fill 0xFF, so a pixel drawn while the display
  // was closed would show in byte 3.
  for (int32_t i = 0; i < info.pitch * info.height; i += 4) EXPECT_EQ(info.pixels[i + 3], 0xFF) << i;
  image_destroy(image);
  EXPECT_EQ(display_page(), nullptr);

  // A reopened mode starts afresh.
  ASSERT_EQ(open_standard_display(), 0);
  float px = 1, py = 1;
  pen_position(&px, &py);
  EXPECT_EQ(px, 0.0f);
  EXPECT_EQ(py, 0.0f);
  close_display();
}

}  // namespace
