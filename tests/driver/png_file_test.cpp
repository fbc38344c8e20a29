// PNG pictures: the name rule, the writer against the TGA of the same image
// as Pillow reads both, our reader against Pillow's and ImageMagick's files,
// the reader's limits, and the output writer's rules. Pillow and ImageMagick
// are optional tools (skipped without them, failed under
// POLYSNAP_REQUIRE_ALL=1).
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

#include "driver/png_file.h"
#include "image/convert.h"
#include "tests/image/image_test_support.h"
#include "tests/support/optional_tool.h"
#include "tests/support/pillow.h"

using namespace image_test;

namespace {

constexpr const char* kMagick = "/usr/bin/convert";

// read FILE DUMP: mode, size and RGBA bytes. write RAW MODE W H FILE: a PNG
// of raw bytes in Pillow's mode (a "P" file takes a grey palette with entry 3
// transparent).
constexpr const char* kScript = R"PY(
if sys.argv[1] == "read":
    read(sys.argv[2], sys.argv[3])
else:
    _, _, raw, mode, w, h, target = sys.argv
    with open(raw, "rb") as f:
        data = f.read()
    im = Image.frombytes(mode, (int(w), int(h)), data)
    if mode == "P":
        im.putpalette([v for i in range(256) for v in (i, 255 - i, i // 2)])
        im.save(target, format="PNG", transparency=3)
    else:
        im.save(target, format="PNG")
)PY";

using Seen = PillowPicture;

// Segments of random colours; with_key leaves every fourth one the clear
// colour, as a frame's background is.
std::vector<uint32_t> picture(int w, int h, bool with_key) {
  std::mt19937 rng(26);
  std::vector<uint32_t> p;
  while (p.size() < static_cast<size_t>(w) * h) {
    const uint32_t c = with_key && rng() % 4 == 0 ? kClearColour32 : 0xFF000000u | (rng() & 0xFFFFFF);
    for (int n = 1 + static_cast<int>(rng() % 40); n > 0 && p.size() < static_cast<size_t>(w) * h; --n) p.push_back(c);
  }
  return p;
}

class PngFile : public PillowTest {
 protected:
  bool exists(const std::string& name) { return ::access(path(name).c_str(), F_OK) == 0; }
};

class PngInterop : public PngFile {
 protected:
  void SetUp() override {
    PngFile::SetUp();
    start_pillow(kScript);
  }
};

}  // namespace

TEST(PngName, ExtensionPicksPng) {
  const struct {
    const char* name;
    bool png;
  } cases[] = {{"scene.png", true},  {"SCENE.PNG", true}, {"dir/a.Png", true},     {".png", true},
               {"scene.tga", false}, {"scene.png.tga", false}, {"dir.png/a.tga", false}, {"scenepng", false},
               {"scene.pn", false},  {"-", false},        {"", false}};
  for (const auto& c : cases) EXPECT_EQ(is_png_name(c.name), c.png) << c.name;
}

// Each kind the commands write, as PNG and as TGA from the same image: the
// PNG's colour type is the TGA's depth, and every pixel is the same.
TEST_F(PngInterop, EachKindHoldsTheTgaPixels) {
  const int w = 150, h = 7;
  const Palette levels = build_level_palette();
  const struct {
    const char* kind;
    const char* mode;  // of the PNG, as Pillow reads it
    std::function<Image*()> image;
  } cases[] = {
      {"keyed 32-bit", "RGBA", [&] { return make_image32(w, h, picture(w, h, true)); }},
      {"opaque 32-bit", "RGB", [&] { return make_image32(w, h, picture(w, h, false)); }},
      {"key filled by --background", "RGB",
       [&] {
         Image* image = make_image32(w, h, picture(w, h, true));
         image_composite_clear(image, image, 0xFF102030u);
         return image;
       }},
      {"8-bit level palette", "P",
       [&] {
         Image* full = make_image32(w, h, picture(w, h, false));
         Image* eight = image_32_to_8(full, levels);
         image_destroy(full);
         return eight;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Image* image = own(c.image());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(save_picture(path("p.tga"), image, NameOrigin::typed, levels), "");
    ASSERT_EQ(save_picture(path("p.png"), image, NameOrigin::typed, levels), "");
    const Seen tga = pillow_read(path("p.tga"));
    const Seen png = pillow_read(path("p.png"));
    EXPECT_EQ(png.mode, c.mode);
    EXPECT_EQ(tga.mode, c.mode);
    EXPECT_EQ(png.w, w);
    EXPECT_EQ(png.h, h);
    EXPECT_EQ(png.pixels, tga.pixels);
    ASSERT_EQ(png.pixels.size(), static_cast<size_t>(w) * h);
    // And the other way: our reader gives back what Pillow saw.
    std::string problem;
    Image* back = own(load_picture(path("p.png"), nullptr, &problem));
    ASSERT_NE(back, nullptr) << problem;
    EXPECT_EQ(pixels_of<uint32_t>(back), png.pixels);
  }
}

// Pillow's PNGs of every colour type our writer never makes.
TEST_F(PngInterop, WeReadPillowFiles) {
  const int w = 37, h = 5;
  std::mt19937 rng(7);
  const struct {
    const char* mode;
    int bytes;  // per pixel in the raw data
  } cases[] = {{"1", 0}, {"L", 1}, {"LA", 2}, {"RGB", 3}, {"RGBA", 4}, {"P", 1}, {"I;16", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const size_t row = c.bytes == 0 ? (w + 7) / 8 : static_cast<size_t>(w) * c.bytes;
    std::vector<uint8_t> raw(row * h);
    for (uint8_t& b : raw) b = static_cast<uint8_t>(rng());
    // Pillow's 16-bit grey is little-endian; a value v * 257 is v at 8 bits.
    if (std::string(c.mode) == "I;16")
      for (size_t i = 0; i < raw.size(); i += 2) raw[i] = raw[i + 1];
    write_file(path("raw"), raw);
    python("write " + path("raw") + " '" + c.mode + "' " + std::to_string(w) + " " + std::to_string(h) + " " +
           path("in.png"));
    const Seen want = pillow_read(path("in.png"));
    std::string problem;
    Image* image = own(load_picture(path("in.png"), nullptr, &problem));
    ASSERT_NE(image, nullptr) << problem;
    if (std::string(c.mode) == "I;16") {
      // Pillow clips 16-bit grey to 8 bits; ours scales it.
      std::vector<uint32_t> grey;
      for (size_t i = 0; i < raw.size(); i += 2) grey.push_back(0xFF000000u | raw[i + 1] * 0x010101u);
      EXPECT_EQ(pixels_of<uint32_t>(image), grey);
    } else {
      EXPECT_EQ(pixels_of<uint32_t>(image), want.pixels);
    }
  }
}

// ImageMagick shows our PNG the right way up, and its interlaced and
// 16-bit files read as it reads them.
TEST_F(PngFile, ImageMagickAgrees) {
  POLYSNAP_SKIP_UNLESS(::access(kMagick, X_OK) == 0, std::string("needs ") + kMagick + " (Debian package imagemagick)");
  const std::vector<uint32_t> f = f_pixels(0xFFFF0000u, 0x000000FFu);
  ASSERT_EQ(save_picture(path("f.png"), own(make_image32(6, 5, f))), "");
  // One "x,y: (r,g,b,a)" line per pixel, top row first as the picture shows.
  const std::string command = std::string(kMagick) + " " + path("f.png") + " -depth 8 txt:- > " + path("f.txt");
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream text(std::string(
      [&] { const auto b = read_file(path("f.txt")); return std::string(b.begin(), b.end()); }()));
  std::string line;
  std::getline(text, line);  // the header
  std::vector<uint32_t> shown(f.size(), 0);
  while (std::getline(text, line)) {
    unsigned x, y, r, g, b, a;
    ASSERT_EQ(std::sscanf(line.c_str(), "%u,%u: (%u,%u,%u,%u)", &x, &y, &r, &g, &b, &a), 6) << line;
    ASSERT_LT(y * 6 + x, shown.size());
    shown[y * 6 + x] = a << 24 | r << 16 | g << 8 | b;
  }
  EXPECT_EQ(shown, f);

  const std::vector<uint32_t> big = picture(41, 33, true);
  ASSERT_EQ(save_picture(path("big.png"), own(make_image32(41, 33, big))), "");
  for (const char* options : {"-interlace PNG PNG32:", "-depth 16 PNG64:", "-interlace PNG -depth 16 PNG64:"}) {
    SCOPED_TRACE(options);
    const std::string made = std::string(kMagick) + " " + path("big.png") + " " + options + path("im.png");
    ASSERT_EQ(std::system(made.c_str()), 0) << made;
    std::string problem;
    Image* image = own(load_picture(path("im.png"), nullptr, &problem));
    ASSERT_NE(image, nullptr) << problem;
    EXPECT_EQ(pixels_of<uint32_t>(image), big);
  }
}

TEST_F(PngFile, SixteenBitsRefusedAsPngOnly) {
  Image* image = own(make_image<uint16_t>(16, 3, 2, std::vector<uint16_t>(6, 0x1234)));
  const std::string why = save_picture(path("p.png"), image);
  EXPECT_NE(why, "");
  EXPECT_EQ(why.find('\n'), std::string::npos);
  EXPECT_FALSE(exists("p.png"));
  EXPECT_EQ(save_picture(path("p.tga"), image), "");
}

// The reader's refusals, each before an image exists, and its widest and
// tallest picture.
TEST_F(PngFile, ReaderLimits) {
  const auto rgb = [](uint32_t w, uint32_t h) {
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < h; ++y) {
      rows.push_back(0);
      rows.insert(rows.end(), 3 * static_cast<size_t>(w), 0x40);
    }
    return png_bytes(w, h, 8, 2, rows);
  };
  std::vector<uint8_t> bad_crc = rgb(2, 2);
  bad_crc[29] ^= 1;  // IHDR's CRC
  std::vector<uint8_t> bad_data = rgb(2, 2);
  bad_data[bad_data.size() - 20] ^= 0xFF;  // inside IDAT
  std::vector<uint8_t> truncated = rgb(9, 9);
  truncated.resize(truncated.size() - 16);
  // A text chunk whose length claims 2 GB, in a file of a few bytes: the
  // reader must not allocate what the length says (found by fuzzing).
  std::vector<uint8_t> claims = png_bytes(1, 1, 8, 2, {0, 0x40, 0x40, 0x40});
  const std::vector<uint8_t> text = {0x7E, 0x00, 0x00, 0x03, 't', 'E', 'X', 't', 'k', 0, 'v'};
  claims.insert(claims.begin() + 33, text.begin(), text.end());
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const char* problem;  // the start of it; nullptr: read
  } cases[] = {
      {"widest", rgb(kMaxPictureSide, 1), nullptr},
      {"tallest", rgb(1, kMaxPictureSide), nullptr},
      // IHDR says more than the data holds: refused on the size alone.
      {"too wide", png_bytes(kMaxPictureSide + 1, 1, 8, 2, {0}), "Image is too large"},
      {"too tall", png_bytes(1, kMaxPictureSide + 1, 8, 2, {0}), "Image is too large"},
      {"huge", png_bytes(0x7FFFFFFF, 0x7FFFFFFF, 8, 6, {0}), "Image is too large"},
      {"bad CRC", bad_crc, "damaged PNG file"},
      {"bad pixel data", bad_data, "damaged PNG file"},
      {"truncated", truncated, "damaged PNG file"},
      {"a chunk claiming 2 GB", claims, "damaged PNG file: a chunk claims more bytes"},
      {"signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "damaged PNG file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    Image* from_bytes = own(png_load_from_bytes(c.file.data(), c.file.size(), &problem));
    write_file(path("in.png"), c.file);
    std::string file_problem;
    Image* from_file = own(load_picture(path("in.png"), nullptr, &file_problem));
    EXPECT_EQ(problem, file_problem);
    if (c.problem == nullptr) {
      ASSERT_NE(from_bytes, nullptr) << problem;
      ASSERT_NE(from_file, nullptr) << file_problem;
      EXPECT_EQ(pixels_of<uint32_t>(from_file), pixels_of<uint32_t>(from_bytes));
    } else {
      EXPECT_EQ(from_bytes, nullptr);
      EXPECT_EQ(from_file, nullptr);
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
      EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
  }
}

// The PNG writer keeps the output writer's rules: a refused name is left as
// it was, a made-up name is never written through a link, and a typed name
// through one replaces the file it leads to.
TEST_F(PngFile, OutputWriterRules) {
  Image* image = own(make_image32(6, 5, f_pixels()));
  write_file(path("old.tga"), {1, 2, 3});
  ASSERT_EQ(::symlink(path("old.tga").c_str(), path("link.png").c_str()), 0);
  ASSERT_EQ(::symlink(path("nowhere").c_str(), path("dangling.png").c_str()), 0);
  std::filesystem::create_directory(path("dir.png"));
  const struct {
    const char* name;
    NameOrigin origin;
    OutputProblem refused;  // none: written
  } cases[] = {
      {"dangling.png", NameOrigin::typed, OutputProblem::dangling_link},
      {"dir.png", NameOrigin::typed, OutputProblem::not_a_file},
      {"link.png", NameOrigin::invented, OutputProblem::invented_link},
      {"link.png", NameOrigin::typed, OutputProblem::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string why = save_picture(path(c.name), image, c.origin);
    if (c.refused == OutputProblem::none) {
      EXPECT_EQ(why, "");
      EXPECT_TRUE(std::filesystem::is_symlink(path(c.name)));
      std::string problem;
      Image* back = own(load_picture(path("old.tga"), nullptr, &problem));
      ASSERT_NE(back, nullptr) << problem;
      EXPECT_EQ(pixels_of<uint32_t>(back), f_pixels());
    } else {
      EXPECT_EQ(why, output_problem_text(c.refused));
      EXPECT_EQ(read_file(path("old.tga")), (std::vector<uint8_t>{1, 2, 3}));
    }
  }
  // No temporary file is left beside any of them.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 4u);
}
