// The tga_load seeds (written by tools/fuzz_seeds_gen, kept current by the
// cli_fuzz_seeds check) are small whole files the reader takes, so a fuzz run
// starts from inside every decoding path rather than from its errors.
#include "image_test_support.h"

using namespace image_test;

using TgaCorpus = ImageTest;

TEST_F(TgaCorpus, EverySeedDecodes) {
  const std::filesystem::path corpus = std::filesystem::path(POLYSNAP_SOURCE_DIR) / "fuzz/corpus/tga_load";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::vector<uint8_t> bytes = read_file(entry.path());
    EXPECT_LE(bytes.size(), 1024u);
    Palette palette{};
    Image* image = tga_load_from_bytes(bytes.data(), bytes.size(), &palette);
    EXPECT_NE(image, nullptr) << tga_status.message;
    image_destroy(image);
    ++seeds;
  }
  EXPECT_GE(seeds, 8);
}
