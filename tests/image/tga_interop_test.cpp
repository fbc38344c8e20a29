// Our files read by an independent reader, and its files read by ours, pixel
// for pixel. The other side is Pillow under Debian's own Python; without it
// these tests are skipped with the reason (failed under POLYSNAP_REQUIRE_ALL=1).
#include <cstdlib>
#include <random>
#include <sstream>

#include "image_test_support.h"
#include "tests/support/optional_tool.h"
#include "tests/support/pillow.h"

using namespace image_test;

namespace {

// Run with "read", the script hands two paths to read(). Otherwise it turns a headerless pixel
// file into a TGA of the given mode, size, compression and orientation.
constexpr const char* kScript = R"PY(
if sys.argv[1] == "read":
    read(sys.argv[2], sys.argv[3])
else:
    _, _, raw, mode, w, h, rle, orientation, target = sys.argv
    with open(raw, "rb") as f:
        data = f.read()
    Image.frombytes(mode, (int(w), int(h)), data).save(
        target, format="TGA", rle=(rle == "1"), orientation=int(orientation))
)PY";

// Pixels are 0xAARRGGBB, top row first.
struct Picture {
  const char* name;
  int w, h;
  std::vector<uint32_t> pixels;
};

// Rows of segments of random length and colour, long enough to pass the
// 128-pixel packet limit both as runs and as raw stretches.
std::vector<uint32_t> patchwork(int w, int h, bool with_alpha) {
  // The fixed seed gives the same picture on every run, so a failure can be repeated.
  std::mt19937 rng(2024);
  const uint32_t alphas[] = {0x00, 0x01, 0x7F, 0xFE, 0xFF};
  std::vector<uint32_t> p;
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      const int length = 1 + static_cast<int>(rng() % 200);
      // About one segment in three alternates two colours, which gives raw stretches; the others
      // are plain runs. Both colours share one alpha.
      const bool dither = rng() % 3 == 0;
      const uint32_t a = with_alpha ? alphas[rng() % 5] : 0xFF;
      const uint32_t c1 = (a << 24) | (rng() & 0xFFFFFF);
      const uint32_t c2 = (a << 24) | (rng() & 0xFFFFFF);
      for (int i = 0; i < length && x < w; ++i, ++x) p.push_back(dither && (i & 1) ? c2 : c1);
    }
  }
  // Segments are cut at the row end, so there are exactly w * h pixels.
  return p;
}

std::vector<Picture> pictures(bool with_alpha) {
  return {{"F", 6, 5, with_alpha ? f_pixels(0xC0FF0000u, 0x000000FFu) : f_pixels()},
          {"patchwork", 300, 9, patchwork(300, 9, with_alpha)}};
}

class TgaInterop : public PillowTest {
 protected:
  // The base set-up comes first, then Pillow is started with this file's script.
  void SetUp() override {
    PillowTest::SetUp();
    start_pillow(kScript);
  }
};

}  // namespace

TEST_F(TgaInterop, PillowReadsOurRunLengthFiles) {
  for (bool with_alpha : {false, true}) {
    for (const Picture& pic : pictures(with_alpha)) {
      SCOPED_TRACE(std::string(pic.name) + (with_alpha ? " 32-bit" : " 24-bit"));
      const std::string file = path(std::string(pic.name) + ".tga");
      tga_save32(file, own(make_image32(pic.w, pic.h, pic.pixels)));
      ASSERT_EQ(tga_status.code, 0);
      const std::vector<uint8_t> bytes = read_file(file);
      // Byte 16 of the header is the pixel depth. The caller never asks for one: tga_save32 picks
      // 24 bits when all pixels are opaque.
      ASSERT_EQ(bytes[16], with_alpha ? 32 : 24);
      const PillowPicture seen = pillow_read(file);
      EXPECT_EQ(seen.mode, with_alpha ? "RGBA" : "RGB");
      EXPECT_EQ(seen.w, pic.w);
      EXPECT_EQ(seen.h, pic.h);
      EXPECT_EQ(seen.pixels, pic.pixels);
    }
  }
}

TEST_F(TgaInterop, WeReadPillowFiles) {
  for (const Picture& pic : pictures(true)) {
    for (const char* mode : {"RGB", "RGBA"}) {
      const bool rgba = std::string(mode) == "RGBA";
      std::vector<uint8_t> raw;
      std::vector<uint32_t> want;
      for (uint32_t v : pic.pixels) {
        // Pillow takes bytes in the order R, G, B, A, so 0xC0FF0000 becomes FF 00 00 and then C0
        // in RGBA mode.
        raw.insert(raw.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        if (rgba) raw.push_back(uint8_t(v >> 24));
        // RGB mode drops the alpha, and the reader must then report opaque pixels: 0x000000FF is
        // expected back as 0xFF0000FF.
        want.push_back(rgba ? v : (v | 0xFF000000u));
      }
      write_file(path("raw"), raw);
      for (int rle : {0, 1}) {
        for (int orientation : {-1, 1}) {
          SCOPED_TRACE(std::string(pic.name) + " " + mode + (rle ? " rle" : " raw") +
                       (orientation > 0 ? " top-down" : " bottom-up"));
          const std::string file = path("pil.tga");
          python("write " + path("raw") + " " + mode + " " + std::to_string(pic.w) + " " + std::to_string(pic.h) +
                 " " + std::to_string(rle) + " " + std::to_string(orientation) + " " + file);
          const std::vector<uint8_t> bytes = read_file(file);
          ASSERT_GE(bytes.size(), 18u);
          // These checks make sure Pillow really wrote the variant asked for: type 10 is
          // run-length true colour, type 2 is uncompressed, and bit 0x20 of the descriptor marks
          // the top row as first.
          ASSERT_EQ(bytes[2], rle ? 10 : 2);
          ASSERT_EQ(bytes[16], rgba ? 32 : 24);
          ASSERT_EQ((bytes[17] & 0x20) != 0, orientation > 0);
          Image* image = own(tga_load(file, nullptr));
          ASSERT_NE(image, nullptr) << tga_status.message;
          // The same pixels are wanted for both orientations, so the reader has to turn bottom-up
          // files over.
          EXPECT_EQ(pixels_of<uint32_t>(image), want);
        }
      }
    }
  }
}
