// Filled boxes over a whole image against a plain memset of the same bytes,
// and the other run-heavy operations of the drawing surface.
#include <benchmark/benchmark.h>

#include <cstring>

#include "raster/surface.h"

namespace {

struct DisplayScope {
  DisplayScope() { open_display(640, 480, 32, 1, true); }
  ~DisplayScope() { close_display(); }
};

void filled_box(benchmark::State& state) {
  DisplayScope display;
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  Image* image = image_create(width, height, 0, 32, true);
  uint32_t colour = 0x00FF00FFu;
  for (auto _ : state) {
    draw_line(image, 0.0f, 0.0f, static_cast<float>(width - 1), static_cast<float>(height - 1), colour, kFilledBox,
              kSolid, kAbsolute);
    benchmark::ClobberMemory();
    colour ^= 0x00010000u;
  }
  ImageInfo info;
  image_info(image, &info);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(info.pitch) * height);
  image_destroy(image);
}

void memset_same_bytes(benchmark::State& state) {
  DisplayScope display;
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  Image* image = image_create(width, height, 0, 32, true);
  ImageInfo info;
  image_info(image, &info);
  const size_t bytes = static_cast<size_t>(info.pitch) * height;
  int value = 0x5A;
  for (auto _ : state) {
    std::memset(info.pixels, value, bytes);
    benchmark::ClobberMemory();
    value ^= 1;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  image_destroy(image);
}

}  // namespace

BENCHMARK(memset_same_bytes)->Args({4096, 2560})->Args({320, 200});
BENCHMARK(filled_box)->Args({4096, 2560})->Args({320, 200});
