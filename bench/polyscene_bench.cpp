// A 200-frame range of the example race at 640x480 in one process, the way
// polyscene's one worker draws it: load once and keep the frame records,
// then per frame the cars, the camera, the scene, the panel and the TGA
// file. The render-only run is the baseline the encode cost is read against.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "driver/polyscene.h"
#include "driver/race_command.h"
#include "platform/mouse.h"
#include "image/tga.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "track/race_scene.h"
#include "tests/support/race_builder.h"
#include "view/engine_state.h"
#include "tests/support/example_race.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 200;

void run_range(benchmark::State& state, bool encode) {
  if (!load_example_race(640, 480)) {
    state.SkipWithError("the example race does not load");
    return;
  }
  const std::string out = make_scratch_directory("polyscene_bench");
  // As polyscene does for a range.
  keep_frame_records(0, kFrames - 1);
  RaceOptions follow;
  follow.follow = 1;
  set_panel_view(follow);
  const std::string picture = out + "/scene.tga";
  for (auto _ : state) {
    for (int32_t f = 0; f < kFrames; ++f) {
      draw_view(f, follow);
      if (encode) tga_save(frame_file_name(picture, f), target_image);
    }
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                             benchmark::Counter::kIsRate);
  close_display();
  remove_directory_tree(out);
}

void BM_PolysceneRange200(benchmark::State& state) { run_range(state, true); }
void BM_PolysceneRange200RenderOnly(benchmark::State& state) { run_range(state, false); }

BENCHMARK(BM_PolysceneRange200RenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PolysceneRange200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
