// Frame files through place_cars_at_frame, and the cars drawn where the
// records put them. Two players have frame files from the input, a third
// names a file that is not there.
// Input: the replay frame (4 bytes, little endian), the first file's length
// (2 bytes, little endian), the first file, then the second file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "geometry/camera.h"
#include "geometry/frame.h"
#include "raster/surface.h"
#include "scene/scene_store.h"
#include "scene/shape_loader.h"
#include "tests/support/archive_builder.h"
#include "tests/support/example_car.h"
#include "tests/support/race_builder.h"
#include "track/race.h"

namespace {

const std::string& scratch() { return program_scratch_directory("ps_fuzz_frames_"); }

void check(bool condition) {
  if (!condition) std::abort();
}

// The example car as shape 1 and a small picture to draw into, made once.
void start_scene() {
  check(open_standard_display() == 0);
  reset_scene_store();
  const std::vector<uint8_t> archive = archive_of_shapes({"car1"}, {example_car_shape()});
  check(load_car_shape_from_bytes(archive, 2) == LoadStatus::ok);
  render_width = 64;
  render_height = 48;
  target_image = image_create(render_width, render_height, 0, 0, true);
  check(target_image != nullptr);
}

void put_file(const std::string& name, std::span<const uint8_t> bytes) {
  write_file(scratch() + "/" + name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > 1 << 20) return 0;
  static const bool started = (start_scene(), true);
  check(started);
  const int32_t frame =
      static_cast<int32_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
  size_t first = static_cast<size_t>(data[4] | data[5] << 8);
  if (first > size - 6) first = size - 6;
  put_file("A.BIN", std::span<const uint8_t>(data + 6, first));
  put_file("B.BIN", std::span<const uint8_t>(data + 6 + first, size - 6 - first));

  reset_race_state();
  race_directory = scratch();
  player_count = 3;
  const char* frame_files[] = {"A.BIN", "B.BIN", "MISSING.BIN"};
  for (int k = 1; k <= 3; ++k) {
    players[k].frame_file = frame_files[k - 1];
    players[k].frame_path = race_path(frame_files[k - 1]);
  }
  car_count = 3;
  object_count = 0;
  for (int j = 1; j <= car_count; ++j) cars[j] = CarObject{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1, static_cast<int16_t>(kCarIdBase + j)};
  replay_frame = frame;
  place_cars_at_frame();

  for (int j = 1; j <= car_count; ++j) {
    const CarObject& car = cars[j];
    // Positions come from 32-bit fields and angles from 16-bit ones.
    check(std::fabs(car.x) <= 65537.0 && std::fabs(car.y) <= 65537.0 && std::fabs(car.z) <= 65536.0);
    check(std::fabs(car.yaw) <= 210.0 && std::fabs(car.pitch) <= 202.0 && std::fabs(car.roll) <= 202.0);
  }
  check(cars[3].x == 0.0 && cars[3].yaw == 0.0);
  // Behind the first car and a little above it, looking the way it drives.
  camera = Camera{cars[1].x, cars[1].y - 3.0, cars[1].z + 1.0, 0.0, -0.1, 0.0};
  render_frame();
  return 0;
}
