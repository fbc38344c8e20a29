// One polyview iteration at 1280x960 over frames 0 to 199 of the example
// race: the cars, the camera, the scene, the panel, and the page presented
// to the window. Following player 1 and from the default free camera;
// render_frame alone is the baseline, and the split run times each stage.
// The present alone is measured against the present floor (a page shown
// through SDL with nothing else, bench/present_floor.h) in a window of its
// own. SDL's dummy driver unless SDL_VIDEODRIVER names another: under an X
// server, SDL_VIDEODRIVER=x11 measures what users see
// (bench/polyview_present.sh runs both).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/polyview.h"
#include "driver/window_page.h"
#include "driver/race_command.h"
#include "geometry/frame.h"
#include "platform/mouse.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "track/race_scene.h"
#include "tests/support/race_builder.h"
#include "view/replay_panel.h"
#include "view/engine_state.h"
#include "tests/support/example_race.h"
#include "bench/present_floor.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 200;
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 960;

enum class View { follow, free };

struct Setup {
  RaceOptions options;
  bool ok;
};

Setup set_up(View view) {
  Setup s{};
  if (!load_example_race(kWidth, kHeight)) return s;
  s.options.follow = view == View::follow ? 1 : 0;
  set_panel_view(s.options);
  s.ok = true;
  return s;
}

void tear_down() {
  close_display();
}

// Calls step(frame, options) once an iteration over frames 0 to kFrames-1
// in turn; false when the example race does not load.
template <typename Step>
bool each_frame(benchmark::State& state, View view, Step step) {
  Setup s = set_up(view);
  if (!s.ok) {
    state.SkipWithError("the example race does not load");
    return false;
  }
  int32_t frame = 0;
  for (auto _ : state) {
    step(frame, s.options);
    frame = (frame + 1) % kFrames;
  }
  tear_down();
  return true;
}

void count_rate(benchmark::State& state) {
  state.counters["iterations_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate);
}

void BM_ViewerIteration(benchmark::State& state, View view) {
  const bool ran = each_frame(state, view, [](int32_t frame, const RaceOptions& options) {
    draw_view(frame, options);
    std::string error;
    present_page(target_image, kSkyColour32, &error);
  });
  if (ran) count_rate(state);
}

// The scene alone: cars and camera placed, then render_frame.
void BM_RenderFrameAlone(benchmark::State& state, View view) {
  const bool ran = each_frame(state, view, [](int32_t frame, const RaceOptions& options) {
    replay_frame = frame;
    place_cars_at_frame();
    place_race_camera(options);
    render_frame();
  });
  if (ran) count_rate(state);
}

// Where an iteration's time goes, in microseconds per iteration.
void BM_ViewerSplit(benchmark::State& state, View view) {
  using Clock = std::chrono::steady_clock;
  double place = 0;
  double render = 0;
  double panel = 0;
  double present = 0;
  auto since = [](Clock::time_point* t) {
    const Clock::time_point now = Clock::now();
    const double us = std::chrono::duration<double, std::micro>(now - *t).count();
    *t = now;
    return us;
  };
  const bool ran = each_frame(state, view, [&](int32_t frame, const RaceOptions& options) {
    Clock::time_point t = Clock::now();
    replay_frame = frame;
    place_cars_at_frame();
    place_race_camera(options);
    place += since(&t);
    render_frame();
    render += since(&t);
    draw_replay_panel();
    panel += since(&t);
    std::string error;
    present_page(target_image, kSkyColour32, &error);
    present += since(&t);
  });
  if (!ran) return;
  const double n = static_cast<double>(state.iterations());
  state.counters["place_us"] = place / n;
  state.counters["render_us"] = render / n;
  state.counters["panel_us"] = panel / n;
  state.counters["present_us"] = present / n;
}

// One drawn page presented again and again: polyview's present alone.
void BM_Present(benchmark::State& state) {
  Setup s = set_up(View::follow);
  if (!s.ok) {
    state.SkipWithError("the example race does not load");
    return;
  }
  draw_view(0, s.options);
  std::string error;
  for (auto _ : state) present_page(target_image, kSkyColour32, &error);
  tear_down();
}

// The same page through the floor's window.
void BM_PresentFloor(benchmark::State& state) {
  const FloorWindow f = open_floor_window(kWidth, kHeight);
  Setup s = set_up(View::follow);
  if (f.screen == nullptr || !s.ok) {
    state.SkipWithError(f.screen == nullptr ? "no floor window" : "the example race does not load");
    if (f.window != nullptr) SDL_DestroyWindow(f.window);
    return;
  }
  draw_view(0, s.options);
  ImageInfo info{};
  image_info(target_image, &info);
  for (auto _ : state) floor_present(f, info.pixels, info.width, info.height, info.pitch);
  tear_down();
  SDL_DestroyWindow(f.window);
}

BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PresentFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderFrameAlone, follow, View::follow)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ViewerIteration, follow, View::follow)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ViewerSplit, follow, View::follow)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderFrameAlone, free, View::free)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ViewerIteration, free, View::free)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ViewerSplit, free, View::free)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The dummy driver's window is a surface in memory: presenting to it is
  // the viewer's copy without an X server.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  std::string error;
  if (!open_window("polyview_iteration", kWidth, kHeight, &error)) {
    std::fprintf(stderr, "polyview_iteration: %s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  leave_window();
  return 0;
}
