// Filled boxes over a whole image against a plain memset of the same bytes,
// and the other run-heavy operations of the drawing surface.
#include <benchmark/benchmark.h>

#include <cstring>

#include "raster/surface.h"

namespace {

struct DisplayScope {
  DisplayScope() { open_standard_display(); }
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

// The spans of a triangle fill: one solid horizontal line per row, of
// every width, against memset of the same bytes row by row.
constexpr int kSpanRows = 200;
int32_t span_left(int y) { return (y * 37) % 160; }
int32_t span_right(int y) { return span_left(y) + (y * 53) % 160; }

void triangle_spans(benchmark::State& state) {
  DisplayScope display;
  Image* image = image_create(320, kSpanRows, 0, 32, true);
  for (auto _ : state) {
    for (int y = 0; y < kSpanRows; ++y)
      draw_line(image, static_cast<float>(span_left(y)), static_cast<float>(y), static_cast<float>(span_right(y)),
                static_cast<float>(y), 0xFF808080u, kLineKind, kSolid, kAbsolute);
    benchmark::ClobberMemory();
  }
  image_destroy(image);
}

void memset_spans(benchmark::State& state) {
  DisplayScope display;
  Image* image = image_create(320, kSpanRows, 0, 32, true);
  ImageInfo info;
  image_info(image, &info);
  for (auto _ : state) {
    for (int y = 0; y < kSpanRows; ++y)
      std::memset(info.pixels + y * info.pitch + span_left(y) * 4, 0x80,
                  static_cast<size_t>(span_right(y) - span_left(y) + 1) * 4);
    benchmark::ClobberMemory();
  }
  image_destroy(image);
}

// A line whose ends lie ten million pixels away costs what it crosses: the
// same as a line of the same slope drawn between the image edges.
void far_line(benchmark::State& state) {
  DisplayScope display;
  Image* image = image_create(320, 200, 0, 32, true);
  const bool far = state.range(0) != 0;
  const float reach = far ? 1e7f : 160.0f;
  for (auto _ : state) {
    draw_line(image, 160.0f - reach, 100.0f - reach / 2, 160.0f + reach, 100.0f + reach / 2, 0xFF808080u, kLineKind,
              0xFFFF, kAbsolute);
    benchmark::ClobberMemory();
  }
  image_destroy(image);
}

// A circle of radius one million whose edge crosses the lower half of the
// image, against a filled box over those rows.
void huge_circle(benchmark::State& state) {
  DisplayScope display;
  Image* image = image_create(320, 200, 0, 32, true);
  for (auto _ : state) {
    fill_circle(image, 160.0f, 1e6f + 100.0f, 1e6f, 0xFF808080u);
    benchmark::ClobberMemory();
  }
  image_destroy(image);
}

void box_of_the_same_rows(benchmark::State& state) {
  DisplayScope display;
  Image* image = image_create(320, 200, 0, 32, true);
  for (auto _ : state) {
    draw_line(image, 0.0f, 100.0f, 319.0f, 199.0f, 0xFF808080u, kFilledBox, kSolid, kAbsolute);
    benchmark::ClobberMemory();
  }
  image_destroy(image);
}

}  // namespace

BENCHMARK(memset_same_bytes)->Args({4096, 2560})->Args({320, 200});
BENCHMARK(filled_box)->Args({4096, 2560})->Args({320, 200});
BENCHMARK(memset_spans);
BENCHMARK(triangle_spans);
BENCHMARK(far_line)->Arg(0)->Arg(1);
BENCHMARK(box_of_the_same_rows);
BENCHMARK(huge_circle);
