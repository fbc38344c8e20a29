// A full 30x30 track of the example scenery (134 shapes in two libraries)
// with 20 cars, one frame at 640x480 from a camera above the track. The
// staged run walks the frame's own stages with a clock around each, to
// report where a frame's time goes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "geometry/camera.h"
#include "geometry/frame.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "tests/support/race_builder.h"
#include "track/race.h"
#include "track/race_scene.h"
#include "view/engine_state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCars = 20;
constexpr Camera kAbove{29.0, -10.0, 22.0, 0.0, -0.8, 0.0};

// Every cell carries a tile and a ground piece; the store stops at 1000
// objects, which such a track reaches.
void write_full_race(const std::string& dir) {
  // Indexed column first and from 1; row and column 0 stay zero. The remainders plus 1 give tiles
  // 1 to 7 and terrain 1 to 6, never 0: column 1, row 1 gets tile 5 and terrain 4.
  TrackCells cells{};
  for (int r = 1; r <= 30; ++r) {
    for (int c = 1; c <= 30; ++c) {
      cells.tile[c][r] = static_cast<uint8_t>(1 + (c + 3 * r) % 7);
      cells.terrain[c][r] = static_cast<uint8_t>(1 + (2 * c + r) % 6);
    }
  }
  fs::create_directories(dir + "/race");
  write_file(dir + "/race/full.trk", track_file_bytes(cells));
  for (int k = 0; k < kCars; ++k) {
    const std::string name = dir + "/race/P" + std::to_string(10 + k);
    write_file(name + ".RPL", replay_file_bytes(k % 2 == 0 ? "SLNA" : "SLNB", static_cast<uint8_t>(k % 5)));
    // Two rows of ten cars, 2.5 apart: car 13 stands at x 11.5, y 30.
    const double x = 4.0 + 2.5 * (k % 10);
    const double y = 10.0 + 20.0 * (k / 10);
    // Positions are shifted by 1 and stored with 32768 steps per unit, so x 11.5 becomes 12.5 *
    // 32768 = 409600. Each car gets this single frame, which is why frame 0 is the one shown.
    const FrameFields frame{static_cast<int32_t>((x + 1.0) * 32768), 0, static_cast<int32_t>((y + 1.0) * 32768),
                            static_cast<int16_t>(256 * k), 0, 0};
    write_file(name + ".BIN", frame_file_bytes({frame}));
  }
}

struct Scene {
  std::string dir;
  bool ready = false;
};

Scene& full_scene() {
  static Scene scene;
  if (scene.ready) return scene;
  const fs::path examples = fs::path(__FILE__).parent_path().parent_path() / "examples" / "race";
  scene.dir = make_scratch_directory("polysnap_track_bench");
  for (const char* f : {"scenery1.lib", "scenery2.lib", "stxlat.cfg", "defmat.txt", "STSLNA.3SH", "STSLNB.3SH"})
    fs::copy_file(examples / f, fs::path(scene.dir) / f);
  write_full_race(scene.dir);
  ScopedCurrentDirectory here(scene.dir);
  reset_engine_state();
  load_race_scene("race", {"scenery1.lib", "scenery2.lib"});  // reaches the object limit on purpose
  load_materials();
  replay_frame = 0;
  place_cars_at_frame();
  scene.ready = true;
  return scene;
}

// Each benchmark calls this before its loop and end_frame_target after it, so opening the display
// and creating the image are not timed.
void start_frame_target() {
  render_width = 640;
  render_height = 480;
  open_standard_display();
  target_image = image_create(640, 480, 0, 0, true);
  camera = kAbove;
}

void end_frame_target() {
  image_destroy(target_image);
  close_display();
}

void BM_FullTrackFrame(benchmark::State& state) {
  full_scene();
  start_frame_target();
  for (auto _ : state) render_frame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["objects"] = object_count;
  state.counters["cars"] = car_count;
  end_frame_target();
}

// The shares the staged run reports; culling counts with the transforms.
enum Share { kTransform, kClip, kSort, kFill, kClear, kShares };

Share share_of(StageWork work) {
  switch (work) {
    case StageWork::transform:
    case StageWork::cull: return kTransform;
    case StageWork::clip: return kClip;
    case StageWork::sort: return kSort;
    case StageWork::draw: return kFill;
  }
  return kTransform;
}

struct StageTimes {
  double seconds[kShares] = {};
};

// Returns the seconds since t and moves t to the same reading, so consecutive calls cover
// adjoining intervals with nothing lost between them.
double since(Clock::time_point& t) {
  const Clock::time_point now = Clock::now();
  const double s = std::chrono::duration<double>(now - t).count();
  t = now;
  return s;
}

template <typename Placed>
void staged_instance(const Placed& p, Clock::time_point& t, StageTimes& times) {
  const InstancePlace place{p.x, p.y, p.z};
  const std::span<const InstanceStage> stages = instance_stages();
  // The clock is read where the share changes, so it costs the same
  // whatever the number of stages in a share.
  for (size_t i = 0; i < stages.size(); ++i) {
    stages[i].run(place);
    const Share share = share_of(stages[i].work);
    if (i + 1 == stages.size() || share_of(stages[i + 1].work) != share) times.seconds[share] += since(t);
  }
}

void BM_FullTrackFrameStages(benchmark::State& state) {
  full_scene();
  start_frame_target();
  StageTimes times;
  for (auto _ : state) {
    Clock::time_point t = Clock::now();
    order_by_distance();
    build_view_matrix();
    times.seconds[kTransform] += since(t);
    clear_background();
    times.seconds[kClear] += since(t);
    for (int i = 1; i <= object_count; ++i) {
      const SceneObject& o = objects[i];
      if (o.distance > draw_distance) continue;
      instance_object(o);
      staged_instance(o, t, times);
    }
    for (int i = 1; i <= car_count; ++i) {
      const CarObject& c = cars[i];
      if (c.distance > draw_distance) continue;
      instance_car(c);
      staged_instance(c, t, times);
    }
  }
  double total = 0;
  for (const double s : times.seconds) total += s;
  state.counters["fill_share"] = times.seconds[kFill] / total;
  state.counters["sort_share"] = times.seconds[kSort] / total;
  state.counters["clip_share"] = times.seconds[kClip] / total;
  state.counters["transform_share"] = times.seconds[kTransform] / total;
  state.counters["clear_share"] = times.seconds[kClear] / total;
  end_frame_target();
}

BENCHMARK(BM_FullTrackFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullTrackFrameStages)->Unit(benchmark::kMicrosecond);

}  // namespace
