/*
 * Draws the example car by file name and again from bytes in memory, for three paint jobs, and
 * expects identical pixels. The global render size is set once, before the loop, so both drawings
 * share it.
 */
#include "driver/render_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "raster/surface.h"
#include "scene/scene_store.h"
#include "tests/support/race_builder.h"

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies width * bytes_per_pixel bytes from each row and leaves out whatever the pitch adds, so
// padding cannot make two equal images differ.
std::vector<uint8_t> pixels_of(const Image* image) {
  ImageInfo info;
  image_info(image, &info);
  std::vector<uint8_t> rows;
  for (int32_t y = 0; y < info.height; ++y) {
    const uint8_t* row = info.pixels + static_cast<int64_t>(y) * info.pitch;
    rows.insert(rows.end(), row, row + info.width * info.bytes_per_pixel);
  }
  return rows;
}

// The fuzzers draw through the in-memory job, so it must match the program's.
TEST(RenderJob, FromBytesDrawsWhatTheFilesDraw) {
  const std::filesystem::path examples = std::filesystem::path(POLYSNAP_SOURCE_DIR) / "examples";
  const std::string car = read_file(examples / "car.3sh");
  const std::string defmat = read_file(examples / "defmat.txt");
  // read_file returns an empty string for a file it cannot open, so a missing example stops the
  // test here.
  ASSERT_FALSE(car.empty());
  ASSERT_EQ(open_standard_display(), 0);
  render_width = 64;
  render_height = 40;
  for (uint8_t paint_job : {1, 3, 5}) {
    std::vector<uint8_t> from_files;
    {
      // The relative name below needs this directory; the guard's block ends before the drawing
      // from memory starts.
      ScopedCurrentDirectory in_examples(examples.string());
      const RenderResult r = render_job("car.3sh", paint_job);
      ASSERT_NE(r.image, nullptr);
      EXPECT_EQ(r.car, LoadStatus::ok);
      from_files = pixels_of(r.image.get());
    }
    const RenderResult r = render_job_from_bytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(car.data()), car.size()), defmat, paint_job);
    ASSERT_NE(r.image, nullptr);
    EXPECT_EQ(r.car, LoadStatus::ok);
    EXPECT_EQ(pixels_of(r.image.get()), from_files) << "paint job " << int(paint_job);
  }
  close_display();
}

}  // namespace
