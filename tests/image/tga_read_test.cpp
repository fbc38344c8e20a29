/*
 * Tests the TGA reader on files built in memory, saved by the writer or cut short on purpose. Most
 * cases build a TgaFile, turn it into bytes and pass them through load_exact, then check the
 * pixels or the code and message in tga_status. That record is global and rewritten by each load,
 * so it is read straight after the call it belongs to. Refused files must give no image, a
 * specific code and, where a palette was passed, an untouched palette.
 */
#include <random>

#include "image_test_support.h"

using namespace image_test;

namespace {

using TgaRead = ImageTest;

// Reads bytes held in an allocation of exactly their size, so a read past
// the end is caught by the address sanitizer.
Image* load_exact(const std::vector<uint8_t>& bytes, size_t length, Palette* palette = nullptr) {
  // Length 0 still allocates one byte, but the reader is told 0 and so must not touch it.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[length == 0 ? 1 : length]);
  std::memcpy(copy.get(), bytes.data(), length);
  return tga_load_from_bytes(copy.get(), length, palette);
}

std::vector<uint32_t> flipped(const std::vector<uint32_t>& p, int w, int h) {
  std::vector<uint32_t> out;
  // Appends whole rows from the last to the first; the pixels within a row keep their order.
  for (int y = h - 1; y >= 0; --y) out.insert(out.end(), p.begin() + y * w, p.begin() + (y + 1) * w);
  return out;
}

// Uncompressed 32-bit F, stored rows in the given order.
TgaFile raw_f(uint8_t descriptor) {
  TgaFile f;
  f.image_type = 2;
  f.width = 6;
  f.height = 5;
  f.descriptor = descriptor;
  // The two colours differ in alpha as well, and the F is not symmetric, so a row order mistake
  // cannot go unnoticed.
  for (uint32_t v : f_pixels(0x80FF0000u, 0x000000FFu)) put32(&f.data, v);
  return f;
}

}  // namespace

TEST_F(TgaRead, DescriptorBitFiveChoosesTheRowOrder) {
  const std::vector<uint32_t> stored = f_pixels(0x80FF0000u, 0x000000FFu);
  // 0x28 is bit 5, top-down, plus 8 alpha bits; 0x08 has the alpha bits alone and means that the
  // bottom row comes first.
  Image* top_down = own(load_exact(tga_bytes(raw_f(0x28)), tga_bytes(raw_f(0x28)).size()));
  Image* bottom_up = own(load_exact(tga_bytes(raw_f(0x08)), tga_bytes(raw_f(0x08)).size()));
  ASSERT_NE(top_down, nullptr);
  ASSERT_NE(bottom_up, nullptr);
  EXPECT_EQ(pixels_of<uint32_t>(top_down), stored);
  EXPECT_EQ(pixels_of<uint32_t>(bottom_up), flipped(stored, 6, 5));
  // Interleaving bits are ignored.
  Image* interleaved = own(load_exact(tga_bytes(raw_f(0xE8)), tga_bytes(raw_f(0xE8)).size()));
  ASSERT_NE(interleaved, nullptr);
  EXPECT_EQ(pixels_of<uint32_t>(interleaved), stored);
}

TEST_F(TgaRead, PacketsRunOnAcrossRowsAndPastTheImage) {
  const uint32_t A = 0xFF112233u, B = 0xFF445566u, C = 0xFF778899u;
  TgaFile f;
  f.width = 3;
  f.height = 3;
  f.depth = 24;
  f.descriptor = 0x20;
  // run of 4 (row 0 and the first pixel of row 1), raw of 3 (rest of row 1
  // and one of row 2), then a run of 100 of which only 2 are needed.
  f.data.push_back(0x83);
  put24(&f.data, A);
  f.data.push_back(0x02);
  put24(&f.data, B);
  put24(&f.data, C);
  put24(&f.data, B);
  f.data.push_back(0x80 + 99);
  put24(&f.data, C);
  // The packets supply 4 + 3 + 100 pixels for an image of 9, so the last run has to be cut at 2.
  // Writing all of it would go 98 pixels past the image.
  f.footer = false;  // a missing footer does not matter
  const std::vector<uint8_t> bytes = tga_bytes(f);
  Image* image = own(load_exact(bytes, bytes.size()));
  ASSERT_NE(image, nullptr) << tga_status.message;
  EXPECT_EQ(tga_status.code, 0);
  EXPECT_EQ(pixels_of<uint32_t>(image), (std::vector<uint32_t>{A, A, A, A, B, C, B, C, C}));
}

TEST_F(TgaRead, DecoderTable) {
  struct Case {
    const char* name;
    // The low bits of the descriptor give the number of alpha bits. Together with type and depth
    // they choose the decoder.
    uint8_t type, depth, descriptor;
    std::vector<uint8_t> data;  // one pixel
    uint32_t want;
  };
  // The widened 16-bit case moves red and green up one bit and drops the top bit: 0x8421 gives
  // 0x0001 | 0x0840 = 0x0841. With 0xFFFF the result is 0xFFDF, because the new lowest green bit
  // stays 0. Uncompressed 16-bit words pass through unchanged.
  const std::vector<Case> cases = {
      {"rle 32", 10, 32, 0x08, {0x00, 1, 2, 3, 4}, 0x04030201u},
      {"rle 24", 10, 24, 0x00, {0x80, 1, 2, 3}, 0xFF030201u},
      {"raw 32, 1 alpha bit", 2, 32, 0x01, {1, 2, 3, 4}, 0x04030201u},
      {"raw 24", 2, 24, 0x00, {1, 2, 3}, 0xFF030201u},
      {"rle 16 widened", 10, 16, 0x00, {0x00, 0x21, 0x84}, 0x0000 | ((0x8421 & 0x1F) | ((0x8421 & 0x7FE0) << 1))},
      {"rle 16 with alpha bit", 10, 16, 0x01, {0x80, 0xFF, 0xFF}, 0xFFDF},
      {"raw 16 unchanged", 2, 16, 0x00, {0x21, 0x84}, 0x8421},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TgaFile f;
    f.image_type = c.type;
    f.depth = c.depth;
    f.descriptor = c.descriptor;
    f.data = c.data;
    Image* image = own(load_exact(tga_bytes(f), tga_bytes(f).size()));
    ASSERT_NE(image, nullptr) << tga_status.message;
    EXPECT_EQ(read_pixel(image, 0, 0), c.want);
  }
}

TEST_F(TgaRead, RefusedHeaders) {
  struct Case {
    const char* name;
    TgaFile file;
    int16_t code;
    const char* message;
  };
  // Each case starts from the same small file, with one literal packet of one 32-bit pixel, and
  // changes just the header fields it is about.
  auto with = [](auto change) {
    TgaFile f;
    f.data = {0x00, 1, 2, 3, 4};
    change(f);
    return f;
  };
  const char* unsupported = "Unsupported format";
  // The first case also has an unsupported type and the inverted X bit, yet expects 202, which
  // fixes the order of the checks.
  const std::vector<Case> cases = {
      // The size is checked before anything else in the header.
      {"width 8193", with([](TgaFile& f) { f.width = 8193, f.image_type = 1, f.descriptor = 0x10; }), 202,
       "Image is too large"},
      {"height 65535", with([](TgaFile& f) { f.height = 65535; }), 202, "Image is too large"},
      {"x inverted", with([](TgaFile& f) { f.descriptor = 0x18; }), 203, "Format not supported: X axis is inverted"},
      {"raw 32 without alpha", with([](TgaFile& f) { f.image_type = 2, f.descriptor = 0; }), 205, unsupported},
      {"rle 32 without alpha", with([](TgaFile& f) { f.descriptor = 0; }), 205, unsupported},
      {"24 with alpha", with([](TgaFile& f) { f.depth = 24, f.descriptor = 8; }), 205, unsupported},
      {"type 1", with([](TgaFile& f) { f.image_type = 1, f.depth = 8; }), 205, unsupported},
      {"type 3", with([](TgaFile& f) { f.image_type = 3, f.depth = 8; }), 205, unsupported},
      {"type 11", with([](TgaFile& f) { f.image_type = 11, f.depth = 8; }), 205, unsupported},
      {"depth 15", with([](TgaFile& f) { f.depth = 15; }), 205, unsupported},
      {"8-bit map of 16-bit entries",
       with([](TgaFile& f) {
         f.image_type = 9, f.depth = 8, f.map_type = 1, f.map_length = 1, f.map_bits = 16, f.map = {0, 0};
       }),
       205, unsupported},
      {"width 0", with([](TgaFile& f) { f.width = 0; }), 207, "Could not create image"},
      {"no header", TgaFile{}, 206, "Image file is truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = tga_bytes(c.file);
    // A TGA header has 18 bytes, so 17 is the longest input that still lacks a complete one.
    if (std::string(c.name) == "no header") bytes.resize(17);
    EXPECT_EQ(load_exact(bytes, bytes.size()), nullptr);
    EXPECT_EQ(tga_status.code, c.code);
    EXPECT_EQ(tga_status.message, c.message);
  }
}

TEST_F(TgaRead, TheLargestSizeIsAccepted) {
  // 8192 is accepted in either direction, the counterpart to the refusal of 8193 above.
  for (auto [w, h] : {std::pair<uint16_t, uint16_t>{8192, 1}, {1, 8192}}) {
    TgaFile f;
    f.width = w;
    f.height = h;
    f.descriptor = 0x28;
    for (int i = 0; i < 64; ++i) {
      // 0xFF is a run of 128 pixels, so 64 packets give exactly 8192. The last pixel carries the
      // colour of packet 63, which shows that none was skipped or repeated.
      f.data.push_back(0xFF);
      put32(&f.data, 0x01020304u + static_cast<uint32_t>(i));
    }
    Image* image = own(load_exact(tga_bytes(f), tga_bytes(f).size()));
    ASSERT_NE(image, nullptr) << tga_status.message;
    EXPECT_EQ(read_pixel(image, w - 1, h - 1), 0x01020304u + 63);
  }
}

// Every cut of a valid file short of its pixel data's end is refused with 206
// and never read past; every longer cut only loses footer bytes.
TEST_F(TgaRead, EveryTruncationIsRefusedCleanly) {
  std::mt19937 rng(99);
  std::vector<uint32_t> noise(23 * 7);
  // About a third of the pixels are magenta with alpha 0. The rest have no red and varying alpha,
  // so the saved file mixes packets and needs 32 bits.
  for (auto& v : noise) v = (rng() % 3 == 0) ? 0x00FF00FFu : (rng() & 0xFF00FFFFu) | 0x01000000u * (rng() % 2);
  const std::vector<uint16_t> words = {1, 1, 1, 2, 3, 4, 4, 5};
  const std::vector<uint8_t> indices = {7, 7, 7, 1, 2, 3, 3, 3, 9};
  // Ten entries of three bytes cover the highest index used, 9.
  std::vector<uint8_t> map(3 * 10);
  for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint8_t>(i);
  tga_save32(path("opaque.tga"), own(make_image32(6, 5, f_pixels())));
  tga_save32(path("keyed.tga"), own(make_image32(23, 7, noise)));
  tga_save16(path("words.tga"), own(make_image<uint16_t>(16, 4, 2, words)));
  tga_save8(path("indices.tga"), own(make_image<uint8_t>(8, 3, 3, indices)), map);
  write_file(path("raw.tga"), tga_bytes(raw_f(0x28)));
  for (const char* name : {"opaque.tga", "keyed.tga", "words.tga", "indices.tga", "raw.tga"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = read_file(path(name));
    Image* full = own(tga_load(path(name), nullptr));
    ASSERT_NE(full, nullptr) << tga_status.message;
    ImageInfo info;
    image_info(full, &info);
    // The footer is 26 bytes long, and the pixel data ends right before it.
    const size_t data_end = bytes.size() - 26;
    // Both ends are included: cut 0 is an empty file and the last cut is the whole one. A cut
    // exactly at data_end must already load.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      Palette palette{};
      Image* image = load_exact(bytes, cut, &palette);
      if (cut < data_end) {
        EXPECT_EQ(image, nullptr) << "cut " << cut;
        EXPECT_EQ(tga_status.code, 206) << "cut " << cut;
        EXPECT_EQ(tga_status.message, "Image file is truncated");
        // This matters for the file with a colour map: a cut after the map but within the pixels
        // has read the entries, yet must not hand them out.
        EXPECT_EQ(palette, Palette{}) << "a failed load delivers no colour map";
      } else {
        ASSERT_NE(image, nullptr) << "cut " << cut;
        ImageInfo got;
        image_info(image, &got);
        EXPECT_EQ(0, std::memcmp(got.pixels, info.pixels, info.size - 32)) << "cut " << cut;
        // Released at once and not kept with own(), so the images from the many cuts do not pile
        // up until TearDown.
        image_destroy(image);
      }
    }
    // The same through the file reader, at a few cuts.
    for (size_t cut : {size_t{0}, size_t{17}, size_t{18}, data_end - 1}) {
      write_file(path("cut.tga"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
      EXPECT_EQ(tga_load(path("cut.tga"), nullptr), nullptr);
      EXPECT_EQ(tga_status.code, 206);
    }
  }
}

TEST_F(TgaRead, CountsThatOverrunTheFile) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;  // for a 2 x 2 32-bit image
  };
  // The image needs four pixels of four bytes. 0x83 announces a run of four and 0x03 four literal
  // pixels, 16 bytes where 8 follow. 0x82 is a complete run of three and leaves one pixel without
  // data. In the last case the first 0x00 wants four bytes and finds three.
  const std::vector<Case> cases = {
      {"run header without its pixel", {0x83}},
      {"run pixel cut short", {0x83, 1, 2, 3}},
      {"raw count beyond the data", {0x03, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"pixels end before the image", {0x82, 1, 2, 3, 4}},
      {"headers only", {0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TgaFile f;
    f.width = 2;
    f.height = 2;
    f.data = c.data;
    f.footer = false;
    const std::vector<uint8_t> bytes = tga_bytes(f);
    EXPECT_EQ(load_exact(bytes, bytes.size()), nullptr);
    EXPECT_EQ(tga_status.code, 206);
  }
  // A colour map reaching past the end of the file.
  TgaFile f;
  f.image_type = 9;
  f.depth = 8;
  f.map_type = 1;
  // 200 entries of three bytes would take 600 bytes, while 30 are present.
  f.map_length = 200;
  f.map_bits = 24;
  f.map = std::vector<uint8_t>(30, 1);
  f.data = {0x00, 5};
  f.footer = false;
  EXPECT_EQ(load_exact(tga_bytes(f), tga_bytes(f).size()), nullptr);
  EXPECT_EQ(tga_status.code, 206);
}

TEST_F(TgaRead, ColourMapIndicesStopAt255) {
  // The guard bytes lie directly behind the palette, so a write past entry 255 changes them.
  struct Guarded {
    Palette palette;
    uint8_t after[16];
  } out{};
  // A value not found in the file's entries marks what the loader left alone.
  out.palette.fill(0xEE);
  std::fill(std::begin(out.after), std::end(out.after), 0xAB);
  TgaFile f;
  f.image_type = 9;
  f.depth = 8;
  f.descriptor = 0;
  f.map_type = 1;
  f.map_first = 250;
  // Entries 250 to 259 are declared, but a palette ends at 255. The first six are stored and the
  // last four have to be read over and dropped.
  f.map_length = 10;
  f.map_bits = 32;  // fourth byte of each entry is skipped
  // The id field stands between the header and the map, so the reader must skip these three bytes
  // to find the entries.
  f.id = {'i', 'd', '!'};
  for (int i = 0; i < 10; ++i) f.map.insert(f.map.end(), {uint8_t(i), uint8_t(i + 100), uint8_t(i + 200), 0x77});
  f.data = {0x80, 252};
  Image* image = own(load_exact(tga_bytes(f), tga_bytes(f).size(), &out.palette));
  ASSERT_NE(image, nullptr) << tga_status.message;
  EXPECT_EQ(read_pixel(image, 0, 0), 252u);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(out.palette[3 * i], 0xEE) << i;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out.palette[3 * (250 + i)], i);
    EXPECT_EQ(out.palette[3 * (250 + i) + 1], i + 100);
    EXPECT_EQ(out.palette[3 * (250 + i) + 2], i + 200);
  }
  for (uint8_t b : out.after) EXPECT_EQ(b, 0xAB);

  // Without a colour map type the map fields describe nothing to deliver.
  out.palette.fill(0xEE);
  // First index, length and entry size stay set, so the type field alone decides. The map bytes
  // are removed, as they would otherwise be taken for pixel data.
  f.map_type = 0;
  f.map.clear();
  Image* unmapped = own(load_exact(tga_bytes(f), tga_bytes(f).size(), &out.palette));
  ASSERT_NE(unmapped, nullptr) << tga_status.message;
  EXPECT_EQ(out.palette, [] { Palette p; p.fill(0xEE); return p; }());
}

TEST_F(TgaRead, FilesThatCannotBeRead) {
  EXPECT_EQ(tga_load(path("absent.tga"), nullptr), nullptr);
  EXPECT_EQ(tga_status.code, 201);
  EXPECT_EQ(tga_status.message, "File not found");
  // A directory exists but cannot be read as a file, which separates code 208 from the 201 for a
  // missing one.
  std::filesystem::create_directory(dir_ / "dir.tga");
  EXPECT_EQ(tga_load(path("dir.tga"), nullptr), nullptr);
  EXPECT_EQ(tga_status.code, 208);
  EXPECT_EQ(tga_status.message, "Failed to read image file");
  // No display open: no image can be created.
  write_file(path("f.tga"), tga_bytes(raw_f(0x28)));
  // The file itself is good, so the failure comes from creating the image. No image is owned yet
  // at this point, so closing the display early leaves nothing behind.
  close_display();
  EXPECT_EQ(tga_load(path("f.tga"), nullptr), nullptr);
  EXPECT_EQ(tga_status.code, 207);
  // A success then clears the record.
  open_standard_display();
  Image* image = own(tga_load(path("f.tga"), nullptr));
  EXPECT_NE(image, nullptr);
  // The code was 207 just before, so 0 and an empty message show that a successful load resets the
  // record.
  EXPECT_EQ(tga_status.code, 0);
  EXPECT_EQ(tga_status.message, "");
}
