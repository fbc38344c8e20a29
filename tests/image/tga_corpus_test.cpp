// The fuzz seeds are files our own writers (and the byte-level builder) make.
// This test rebuilds them and checks the committed copies still match, so the
// writers' bytes cannot drift unnoticed; POLYSNAP_REGENERATE_CORPUS=1 writes
// them afresh into fuzz/corpus/tga_load (named without the .tga ending,
// which the repository ignores).
#include <cstdlib>

#include "image_test_support.h"

using namespace image_test;

using TgaCorpus = ImageTest;

TEST_F(TgaCorpus, SeedsMatchTheWriters) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  auto saved = [&](const std::string& name, auto save) {
    save(path(name));
    ASSERT_EQ(tga_status.code, 0) << name;
    seeds.emplace_back(name.substr(0, name.size() - 4), read_file(path(name)));
  };
  std::vector<uint32_t> keyed = f_pixels(0xFFFF0000u, 0x00FF00FFu);
  keyed[7] = 0x80123456u;
  saved("f24.tga", [&](const std::string& p) { tga_save32(p, own(make_image32(6, 5, f_pixels()))); });
  saved("f32.tga", [&](const std::string& p) { tga_save32(p, own(make_image32(6, 5, keyed))); });
  std::vector<uint32_t> wide(140 * 2, 0x00FF00FFu);
  for (int x = 0; x < 140; x += 2) wide[140 + x] = 0xFF00FF00u;  // a dithered row
  saved("runs.tga", [&](const std::string& p) { tga_save32(p, own(make_image32(140, 2, wide))); });
  saved("s16.tga", [&](const std::string& p) {
    tga_save16(p, own(make_image<uint16_t>(16, 4, 2, {0xF800, 0xF800, 0x07E0, 0x001F, 1, 2, 2, 2})));
  });
  saved("i8.tga", [&](const std::string& p) {
    const std::vector<uint8_t> map = {0, 0, 0, 255, 255, 255, 0, 0, 255};
    tga_save8(p, own(make_image<uint8_t>(8, 3, 3, {0, 1, 2, 2, 2, 1, 0, 0, 0})), map);
  });
  // Forms our writers do not make: uncompressed, top-down, packets across
  // rows, a colour map with an offset and 32-bit entries, no footer.
  TgaFile raw;
  raw.image_type = 2;
  raw.width = 3;
  raw.height = 2;
  raw.descriptor = 0x28;
  for (uint32_t v : {0x01020304u, 0xFF0000FFu, 0x00FF00FFu, 0x80808080u, 0xFFFFFFFFu, 0u}) put32(&raw.data, v);
  seeds.emplace_back("raw32_top_down", tga_bytes(raw));
  TgaFile across;
  across.width = 3;
  across.height = 3;
  across.depth = 24;
  across.descriptor = 0;
  across.data = {0x84, 1, 2, 3, 0x03, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  across.footer = false;
  seeds.emplace_back("across_rows", tga_bytes(across));
  TgaFile mapped;
  mapped.image_type = 9;
  mapped.depth = 8;
  mapped.descriptor = 0;
  mapped.map_type = 1;
  mapped.map_first = 250;
  mapped.map_length = 8;
  mapped.map_bits = 32;
  mapped.id = {'s', 'e', 'e', 'd'};
  for (int i = 0; i < 8; ++i) put32(&mapped.map, 0x11111111u * static_cast<uint32_t>(i));
  mapped.width = 2;
  mapped.height = 2;
  mapped.data = {0x81, 250, 0x01, 251, 255};
  seeds.emplace_back("map_offset", tga_bytes(mapped));

  const std::filesystem::path corpus = std::filesystem::path(POLYSNAP_SOURCE_DIR) / "fuzz/corpus/tga_load";
  const char* regenerate = std::getenv("POLYSNAP_REGENERATE_CORPUS");
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    EXPECT_LE(bytes.size(), 1024u);
    if (regenerate != nullptr && std::string(regenerate) == "1") write_file(corpus / name, bytes);
    EXPECT_EQ(read_file(corpus / name), bytes) << "rerun with POLYSNAP_REGENERATE_CORPUS=1 if the change is meant";
    Palette palette{};
    Image* image = tga_load_from_bytes(bytes.data(), bytes.size(), &palette);
    EXPECT_NE(image, nullptr) << tga_status.message;
    image_destroy(image);
  }
}
