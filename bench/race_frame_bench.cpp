// One frame of the example race, render_frame alone, at two sizes from the
// default camera and from behind player 1's car (follow 1); and at the web
// race view's other size (bench/web_bench.mjs). The cars stay
// at frame 0, so every iteration orders the same tables anew by depth.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "driver/race_command.h"
#include "geometry/frame.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "tests/support/race_builder.h"
#include "track/race.h"
#include "track/race_scene.h"
#include "view/engine_state.h"
#include "tests/support/example_race.h"

namespace {

namespace fs = std::filesystem;

void BM_RaceFrame(benchmark::State& state) {
  if (!load_example_race(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)))) {
    state.SkipWithError("the example race does not load");
    return;
  }
  RaceOptions options;
  options.follow = static_cast<int16_t>(state.range(2));
  replay_frame = 0;
  place_cars_at_frame();
  place_race_camera(options);
  for (auto _ : state) render_frame();
  state.counters["objects"] = object_count;
  state.counters["cars"] = car_count;
  close_display();
}

BENCHMARK(BM_RaceFrame)
    ->ArgNames({"w", "h", "follow"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1280, 960, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
