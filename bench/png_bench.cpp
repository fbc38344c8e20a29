// Writing a 1920x1080 frame of the example race as a picture file, PNG
// against TGA in the same run: behind player 1's car with the background
// keyed out (RGBA, 32-bit TGA) and filled by --background (RGB, 24-bit).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "driver/png_file.h"
#include "driver/race_command.h"
#include "geometry/frame.h"
#include "raster/surface.h"
#include "tests/support/example_race.h"
#include "track/race.h"
#include "view/engine_state.h"

namespace {

void BM_SaveRacePicture(benchmark::State& state) {
  const bool png = state.range(0) != 0;
  const bool filled = state.range(1) != 0;
  if (!load_example_race(1920, 1080)) {
    state.SkipWithError("the example race does not load");
    return;
  }
  RaceOptions options;
  options.follow = 1;
  replay_frame = 0;
  place_cars_at_frame();
  place_race_camera(options);
  render_frame();
  if (filled) image_composite_clear(target_image, target_image, kSkyColour32);
  const std::string name = (std::filesystem::temp_directory_path() /
                            ("polysnap_png_bench_" + std::to_string(::getpid()) + (png ? ".png" : ".tga")))
                               .string();
  for (auto _ : state) {
    if (!save_picture(name, target_image).empty()) {
      state.SkipWithError("the picture was not written");
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(name));
  std::filesystem::remove(name);
  close_display();
}

BENCHMARK(BM_SaveRacePicture)
    ->ArgNames({"png", "filled"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
