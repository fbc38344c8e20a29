/*
 * Tests the conversions between 8, 16 and 32-bit images, the colour search behind the 8-bit one,
 * and the eightfold shrink. Sources are built from pixel lists or drawn, converted, and read back
 * as plain vectors, so row padding does not enter the comparison. Several tests also compare the
 * source afterwards, because a conversion must leave it unchanged. Images go through own(), which
 * hands them to the fixture for release while the display is still open. Colours are 0xAARRGGBB
 * words, whereas palettes hold three bytes per entry in the order blue, green, red.
 */
#include "image/convert.h"

#include <random>

#include "image_test_support.h"

using namespace image_test;

namespace {

using Convert = ImageTest;

// Widths 5 and 7 give each depth a different row padding, so a walk by the
// wrong pitch shows.
constexpr int kW = 5;
// 5 x 3 gives the 15 pixels that the literal lists below must supply.
constexpr int kH = 3;

}  // namespace

TEST_F(Convert, SixteenToThirtyTwoAndBack) {
  // Worked example: 0x1234 holds red 2, green 17 and blue 20. Shifted up by 3, 2 and 3 bits they
  // become 0x10, 0x44 and 0xA0, hence 0xFF1044A0. Full white becomes 0xFFF8FCF8, since the low
  // bits are filled with zeros and not with copies of the high ones.
  const std::vector<uint16_t> words = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x0821, 0x1234, 0xABCD,
                                       0x8000, 0x0001, 0x0020, 0x0800, 0x7BEF, 0xFFFE, 0x5555};
  const std::vector<uint32_t> want32 = {
      0xFFF8FCF8, 0xFF000000, 0xFFF80000, 0xFF00FC00, 0xFF0000F8, 0xFF080408, 0xFF1044A0, 0xFFA87868,
      0xFF800000, 0xFF000008, 0xFF000400, 0xFF080000, 0xFF787C78, 0xFFF8FCF0, 0xFF50A8A8};
  Image* source = own(make_image<uint16_t>(16, kW, kH, words));
  Image* wide = own(image_16_to_32(source));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(pixels_of<uint32_t>(wide), want32);
  EXPECT_EQ(pixels_of<uint16_t>(source), words);
  // Widening only zero-fills low bits, so narrowing restores every word.
  Image* narrow = own(image_32_to_16(wide));
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(pixels_of<uint16_t>(narrow), words);
}

TEST_F(Convert, ThirtyTwoToSixteenTruncatesAndDropsAlpha) {
  const std::vector<uint32_t> colours = {0xFFFFFFFF, 0x00070307, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                         0x12345678, 0x80080408, 0xFFF7FBF7, 0x00000000, 0x7F102030};
  std::vector<uint16_t> want;
  // Blue and red lose three bits, green loses two, and alpha is not used. For 0x12345678 red 0x34
  // gives 6, green 0x56 gives 21 and blue 0x78 gives 15, which pack to 0x32AF.
  for (uint32_t c : colours)
    want.push_back(static_cast<uint16_t>(((c & 0xFF) >> 3) | (((c >> 8 & 0xFF) >> 2) << 5) | (((c >> 16 & 0xFF) >> 3) << 11)));
  // Two values known by hand guard the formula above, so an error in it cannot silently become the
  // expectation. The second has just the bits that are cut off and must become 0.
  ASSERT_EQ(want[0], 0xFFFF);
  ASSERT_EQ(want[1], 0x0000);
  Image* source = own(make_image32(5, 2, colours));
  Image* narrow = own(image_32_to_16(source));
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(pixels_of<uint16_t>(narrow), want);
  EXPECT_EQ(pixels_of<uint32_t>(source), colours);
}

TEST_F(Convert, LevelPalette) {
  const Palette p = build_level_palette();
  // Neither rounding nor truncating 255 * k / 7 yields this whole list: step 2 is 72.86 and stored
  // as 73, step 6 is 218.57 and stored as 218.
  const int levels[8] = {0, 36, 73, 109, 146, 182, 218, 255};
  for (int b = 0; b < 4; ++b)
    for (int g = 0; g < 8; ++g)
      for (int r = 0; r < 8; ++r) {
        // Red changes fastest and blue slowest. Blue has four levels 85 apart, green and red have
        // eight each, which fills 4 * 8 * 8 = 256 entries.
        const int i = 64 * b + 8 * g + r;
        ASSERT_EQ(p[3 * i], 85 * b) << i;
        ASSERT_EQ(p[3 * i + 1], levels[g]) << i;
        ASSERT_EQ(p[3 * i + 2], levels[r]) << i;
      }
  EXPECT_EQ((std::vector<int>{p[189], p[190], p[191]}), (std::vector<int>{0, 255, 255}));  // entry 63
  EXPECT_EQ((std::vector<int>{p[192], p[193], p[194]}), (std::vector<int>{85, 0, 0}));     // entry 64
}

TEST_F(Convert, EightToThirtyTwoIsOpaqueWhateverThePalette) {
  Palette p{};
  // The three channels follow different formulas, so swapped bytes show up. Entry 7 holds blue
  // 0x07, green 0xF8 and red 0x5D, and must come out as 0xFF5DF807.
  for (int i = 0; i < 256; ++i) p[3 * i] = uint8_t(i), p[3 * i + 1] = uint8_t(255 - i), p[3 * i + 2] = uint8_t(i ^ 0x5A);
  const std::vector<uint8_t> indices = {0, 1, 2, 255, 128, 7, 7, 9, 10, 11, 12, 13, 14, 200, 3};
  Image* source = own(make_image<uint8_t>(8, kW, kH, indices));
  Image* wide = own(image_8_to_32(source, p));
  ASSERT_NE(wide, nullptr);
  std::vector<uint32_t> want;
  for (uint8_t i : indices) want.push_back(0xFF000000u | uint32_t(i ^ 0x5A) << 16 | uint32_t(255 - i) << 8 | i);
  EXPECT_EQ(pixels_of<uint32_t>(wide), want);
}

TEST_F(Convert, NearestEntryWithTheLevelPaletteAndTies) {
  const Palette level = build_level_palette();
  // white, black, magenta, a colour between levels, and alpha ignored.
  const std::vector<uint32_t> colours = {0xFFFFFFFF, 0xFF000000, 0xFFFF00FF, 0x00FF00FF, 0xFF5A2A2B};
  Image* source = own(make_image32(5, 1, colours));
  Image* indexed = own(image_32_to_8(source, level));
  ASSERT_NE(indexed, nullptr);
  const std::vector<uint8_t> got = pixels_of<uint8_t>(indexed);
  // White is the top level in each channel, 64 * 3 + 8 * 7 + 7 = 255. Magenta has no green, so it
  // is 64 * 3 + 7 = 199, with or without alpha.
  EXPECT_EQ(got[0], 255);
  EXPECT_EQ(got[1], 0);
  EXPECT_EQ(got[2], 199);
  EXPECT_EQ(got[3], 199);
  // The search takes blue, green, red, the order of the palette bytes and the reverse of how the
  // colour word reads.
  EXPECT_EQ(got[4], nearest_palette_entry(level, 0x2B, 0x2A, 0x5A));
  // Red 0x5A is nearest level 2 (73), green 0x2A level 1 (36), blue 0x2B
  // level 1 (85, 42 away against 43 from 0).
  EXPECT_EQ(got[4], 64 * 1 + 8 * 1 + 2);

  // Equal distances: the lowest index wins, wherever the entries lie.
  Palette ties{};
  // Filling with white keeps the unused entries far from the colour sought, leaving the three set
  // below as the candidates. Entry 9 is set before entry 3, but the order of setting must not
  // matter.
  ties.fill(255);
  auto set = [&](int i, uint8_t b, uint8_t g, uint8_t r) { ties[3 * i] = b, ties[3 * i + 1] = g, ties[3 * i + 2] = r; };
  set(9, 10, 20, 30);
  set(3, 12, 20, 30);   // distance 1 from (11, 20, 30), as is entry 9
  set(200, 11, 20, 31); // distance 1 too
  Image* one = own(make_image32(1, 1, {0xFF1E140Bu}));  // r 30, g 20, b 11
  Image* tie = own(image_32_to_8(one, ties));
  EXPECT_EQ(read_pixel(tie, 0, 0), 3u);
  EXPECT_EQ(nearest_palette_entry(ties, 11, 20, 30), 3);
}

// The converter's search must agree with the plain scan everywhere.
TEST_F(Convert, FastSearchEqualsThePlainScanOnRandomPictures) {
  // A fixed seed repeats the same pictures on each run, so a reported trial and pixel can be
  // reproduced.
  std::mt19937 rng(31337);
  for (int trial = 0; trial < 6; ++trial) {
    Palette p;
    if (trial == 0) {
      p = build_level_palette();
    } else {
      // Few distinct levels make many ties; repeated entries too.
      const int spread = trial < 3 ? 4 : 256;
      // With a spread of 4 the bytes are 0, 85, 170 or 255; with 256 the factor is 1 and any byte
      // can occur.
      for (auto& b : p) b = static_cast<uint8_t>((rng() % spread) * (255 / std::max(1, spread - 1)));
      for (int i = 0; i < 40; ++i) {
        const int from = rng() % 256, to = rng() % 256;
        // Copies whole entries onto others, so identical colours sit at several indices and the
        // search has to return the lowest.
        std::memcpy(&p[3 * to], &p[3 * from], 3);
      }
    }
    const int w = 97, h = 61;
    std::vector<uint32_t> pixels(w * h);
    // Odd trials use arbitrary words. Even trials use five greys from 0x00 to 0xCC with the lowest
    // bit of each channel varied, so near-equal colours keep recurring while the alpha byte ranges
    // from 0 to 3.
    for (auto& v : pixels) v = trial % 2 ? rng() : (rng() % 5) * 0x00333333u + (rng() & 0x03010101u);
    Image* source = own(make_image32(w, h, pixels));
    Image* indexed = own(image_32_to_8(source, p));
    ASSERT_NE(indexed, nullptr);
    const std::vector<uint8_t> got = pixels_of<uint8_t>(indexed);
    for (int i = 0; i < w * h; ++i) {
      const uint32_t v = pixels[i];
      // The plain scan is the reference: the index itself must match, not merely its distance, so
      // ties are compared too.
      ASSERT_EQ(got[i], nearest_palette_entry(p, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)))
          << "trial " << trial << " pixel " << i;
    }
  }
}

TEST_F(Convert, ShrinkMeasuresCoverage) {
  // 488 x 328: only the top-left 480 x 320 is read.
  Image* source = own(image_create(488, 328, 0xFFFFFFFFu, 32, false));
  // The margins outside 480 x 320 get a dark colour. If the shrink read them, the white expected
  // in the last block, (59, 39), would be tinted.
  draw_line(source, 480, 0, 487, 327, 0xFF123456u, kFilledBox, kSolid, kAbsolute);
  draw_line(source, 0, 320, 487, 327, 0xFF123456u, kFilledBox, kSolid, kAbsolute);
  // Block (0, 0): 32 magenta samples (left half). Block (1, 0): one, with an
  // alpha byte that does not count. Block (2, 0): all 64. Block (3, 0): 63
  // magenta and one grey sample, whose colour shows darkened.
  draw_line(source, 0, 0, 3, 7, 0xFFFF00FFu, kFilledBox, kSolid, kAbsolute);
  set_pixel(source, 12, 5, 0x00FF00FFu);
  draw_line(source, 16, 0, 23, 7, 0x12FF00FFu, kFilledBox, kSolid, kAbsolute);
  draw_line(source, 24, 0, 31, 7, 0xFFFF00FFu, kFilledBox, kSolid, kAbsolute);
  set_pixel(source, 31, 7, 0xFF808080u);
  const std::vector<uint32_t> before = pixels_of<uint32_t>(source);
  Image* small = own(shrink_8x(source));
  ASSERT_NE(small, nullptr);
  ImageInfo info;
  image_info(small, &info);
  EXPECT_EQ(info.width, 60);
  EXPECT_EQ(info.height, 40);
  // Alpha is the share of samples that are not magenta: 32 * 255 >> 6 = 127. The colours are
  // summed over those samples but still divided by 64, so white comes out as 0x7F as well.
  EXPECT_EQ(read_pixel(small, 0, 0), 0x7F7F7F7Fu);
  EXPECT_EQ(read_pixel(small, 1, 0), 0xFBFBFBFBu);  // 63 * 255 >> 6 = 251
  EXPECT_EQ(read_pixel(small, 2, 0), 0x00000000u);
  // One grey sample in 64 gives alpha 255 >> 6 = 3 and colour 128 >> 6 = 2.
  EXPECT_EQ(read_pixel(small, 3, 0), 0x03020202u);
  EXPECT_EQ(read_pixel(small, 59, 39), 0xFFFFFFFFu);
  EXPECT_EQ(read_pixel(small, 4, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixels_of<uint32_t>(source), before);

  // All magenta.
  Image* keyed = own(image_create(480, 320, 0x00FF00FFu, 32, false));
  Image* empty = own(shrink_8x(keyed));
  ASSERT_NE(empty, nullptr);
  // 60 x 40 blocks make 2400 pixels, and a block without any covered sample is zero in colour as
  // well as alpha.
  EXPECT_EQ(pixels_of<uint32_t>(empty), std::vector<uint32_t>(2400, 0));
}

TEST_F(Convert, WrongSourcesGiveNoImage) {
  Image* i8 = own(image_create(480, 320, 0, 8, false));
  Image* i16 = own(image_create(480, 320, 0, 16, false));
  Image* i32 = own(image_create(480, 320, 0, 32, false));
  // This image and the next have the right depth and miss the smallest accepted size by one pixel
  // in one direction, so each limit is tested on its own.
  Image* narrow = own(image_create(479, 320, 0, 32, false));
  Image* short_ = own(image_create(480, 319, 0, 32, false));
  const Palette p{};
  struct Case {
    const char* name;
    Image* result;
  };
  const Case cases[] = {
      {"16->32 of none", image_16_to_32(nullptr)},   {"16->32 of 32", image_16_to_32(i32)},
      {"32->16 of none", image_32_to_16(nullptr)},   {"32->16 of 16", image_32_to_16(i16)},
      {"8->32 of none", image_8_to_32(nullptr, p)},  {"8->32 of 16", image_8_to_32(i16, p)},
      {"32->8 of none", image_32_to_8(nullptr, p)},  {"32->8 of 8", image_32_to_8(i8, p)},
      {"shrink of none", shrink_8x(nullptr)},        {"shrink of 8", shrink_8x(i8)},
      {"shrink of 479 wide", shrink_8x(narrow)},     {"shrink of 319 high", shrink_8x(short_)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, nullptr) << c.name;
    // These results are not given to own(), so an image returned against expectation is released
    // here.
    image_destroy(c.result);
  }
}

TEST_F(Convert, LevelPaletteRoundTripThroughEightBitFiles) {
  const Palette level = build_level_palette();
  std::mt19937 rng(5);
  std::vector<uint32_t> pixels(7 * 5);
  for (auto& v : pixels) v = rng();
  // The random colours are reduced to palette indices first. From here on the round trip is
  // lossless, and the indices and palette are compared exactly.
  Image* indexed = own(image_32_to_8(own(make_image32(7, 5, pixels)), level));
  ASSERT_NE(indexed, nullptr);
  tga_save8(path("level.tga"), indexed, level);
  ASSERT_EQ(tga_status.code, 0);
  Palette loaded{};
  Image* back = own(tga_load(path("level.tga"), &loaded));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(loaded, level);
  EXPECT_EQ(pixels_of<uint8_t>(back), pixels_of<uint8_t>(indexed));
  Image* shown = own(image_8_to_32(back, loaded));
  const std::vector<uint32_t> colours = pixels_of<uint32_t>(shown);
  const std::vector<uint8_t> idx = pixels_of<uint8_t>(back);
  for (size_t i = 0; i < idx.size(); ++i) {
    const int k = idx[i];
    // The palette's blue, green, red bytes are put together into a colour word with full alpha;
    // the random alpha of the first pixels is not carried along.
    EXPECT_EQ(colours[i], 0xFF000000u | uint32_t(level[3 * k + 2]) << 16 | uint32_t(level[3 * k + 1]) << 8 | level[3 * k]);
  }
}
