// A whole render: an archive and a material table from the input, the car
// drawn at a small size, written as a TGA file and read back.
// Input: paint job, width byte, height byte, the material text's length (2
// bytes, little endian), the material text, then the archive.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "driver/render_job.h"
#include "image/tga.h"
#include "raster/surface.h"
#include "scene/scene_store.h"
#include "tests/support/race_builder.h"

namespace {

const std::string& scratch() { return program_scratch_directory("ps_fuzz_render_"); }

const std::string& output_file() {
  static const std::string path = scratch() + "/out.tga";
  return path;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// The file must give back every pixel of the image as it was drawn.
void check_round_trip(const Image* image) {
  tga_save(output_file(), image);
  check(tga_status.code == kTgaOk);
  Image* back = tga_load(output_file(), nullptr);
  check(back != nullptr);
  ImageInfo drawn;
  ImageInfo read;
  image_info(image, &drawn);
  image_info(back, &read);
  check(read.width == drawn.width && read.height == drawn.height && read.bytes_per_pixel == 4);
  for (int32_t y = 0; y < drawn.height; ++y) {
    check(std::memcmp(drawn.pixels + static_cast<int64_t>(y) * drawn.pitch,
                      read.pixels + static_cast<int64_t>(y) * read.pitch, static_cast<size_t>(drawn.width) * 4) == 0);
  }
  image_destroy(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 1 << 16) return 0;
  static const bool opened = open_standard_display() == 0;
  check(opened);
  render_width = static_cast<int16_t>(1 + (data[1] & 127));
  render_height = static_cast<int16_t>(1 + (data[2] & 127));
  size_t text_size = static_cast<size_t>(data[3] | data[4] << 8);
  if (text_size > size - 5) text_size = size - 5;
  const std::string_view text(reinterpret_cast<const char*>(data + 5), text_size);
  const std::span<const uint8_t> archive(data + 5 + text_size, size - 5 - text_size);

  const RenderResult result = render_job_from_bytes(archive, text, data[0]);
  check(result.image != nullptr);
  check_round_trip(result.image.get());
  return 0;
}
