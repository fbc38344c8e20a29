// The example car rendered in-process at three sizes: the whole job (load,
// frame, encode), the frame alone, and next to them in the same run the two
// floors the frame is measured against, the background clear (one filled
// box) and the TGA encode of the same picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "driver/render_job.h"
#include "geometry/frame.h"
#include "image/tga.h"
#include "raster/surface.h"
#include "scene/scene_store.h"

namespace {

const std::string kExamples = std::string(POLYSNAP_SOURCE_DIR) + "/examples";
const std::string kOutput = (std::filesystem::temp_directory_path() / "polysnap_render_bench.tga").string();

// Runs the example job once at the size so the scene store holds the car
// and target_image the picture, which lives as long as the result.
RenderResult prepare(benchmark::State& state) {
  std::filesystem::current_path(kExamples);
  open_standard_display();
  render_width = static_cast<int16_t>(state.range(0));
  render_height = static_cast<int16_t>(state.range(1));
  return render_job("car.3sh", 3);
}

void finish() { close_display(); }

void BM_RenderJobAndEncode(benchmark::State& state) {
  const RenderResult job = prepare(state);
  for (auto _ : state) {
    const RenderResult r = render_job("car.3sh", 3);
    tga_save32(kOutput, r.image.get());
  }
  close_display();
}

void BM_Frame(benchmark::State& state) {
  const RenderResult job = prepare(state);
  for (auto _ : state) render_frame();
  finish();
}

void BM_Clear(benchmark::State& state) {
  const RenderResult job = prepare(state);
  for (auto _ : state) clear_background();
  finish();
}

void BM_Encode(benchmark::State& state) {
  const RenderResult job = prepare(state);
  for (auto _ : state) tga_save32(kOutput, target_image);
  finish();
}

#define SIZES ->Args({320, 200})->Args({1280, 800})->Args({4096, 2560})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_RenderJobAndEncode) SIZES;
BENCHMARK(BM_Frame) SIZES;
// The size the web page's frame is compared at (bench/web_bench.mjs).
BENCHMARK(BM_Frame)->Args({640, 480})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clear) SIZES;
BENCHMARK(BM_Encode) SIZES;

}  // namespace
