// 32-bit to 8-bit conversion against the plain nearest-entry scan of every
// pixel, in the same run, on a 1920 x 1200 picture: keyed background, flat
// boxes, and a band of smooth gradients where few colours repeat.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "image/convert.h"
#include "raster/surface.h"

namespace {

// Gives each call the same seed, so the pixel stream starts alike. The display is opened first if
// nothing else has done so, and the caller owns the returned image.
Image* picture(bool noisy) {
  if (!display_open()) open_standard_display();
  Image* image = image_create(1920, 1200, 0x00FF00FFu, 32, false);
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    const float x = static_cast<float>(300 + rng() % 1200), y = static_cast<float>(200 + rng() % 700);
    draw_line(image, x, y, x + static_cast<float>(rng() % 200), y + static_cast<float>(rng() % 150),
              0xFF000000u | (rng() & 0xFFFFFF), kFilledBox, kSolid, kAbsolute);
  }
  ImageInfo info;
  image_info(image, &info);
  // Noise starts at row 0 and so covers every box. Otherwise the band overwrites the boxes'
  // overhang, as they can reach row 899 + 149 = 1048.
  const int band_top = noisy ? 0 : 950;
  for (int y = band_top; y < 1200; ++y) {
    // The pitch counts bytes, so the row offset is added before the cast to pixels.
    auto* row = reinterpret_cast<uint32_t*>(info.pixels + static_cast<size_t>(y) * info.pitch);
    for (int x = 0; x < 1920; ++x) {
      // Red and green reach 255 at the last column and row. Blue steps once per 12 pixels and
      // wraps: the last corner gives 3118 / 12 = 259, masked to 3.
      const uint32_t r = (x * 255 / 1919) & 0xFF, g = (y * 255 / 1199) & 0xFF, b = ((x + y) / 12) & 0xFF;
      row[x] = noisy ? (0xFF000000u | (rng() & 0xFFFFFF)) : (0xFF000000u | r << 16 | g << 8 | b);
    }
  }
  return image;
}

const Image* render_picture() {
  // Built on the first call and kept for the whole process, so repeated runs and both converters
  // read the same pixels.
  static Image* image = picture(false);
  return image;
}

const Image* noise_picture() {
  static Image* image = picture(true);
  return image;
}

void run_convert(benchmark::State& state, const Image* source) {
  const Palette palette = build_level_palette();
  for (auto _ : state) {
    Image* result = image_32_to_8(source, palette);
    benchmark::DoNotOptimize(result);
    // Freed inside the loop, so each timed pass includes creating and destroying the result.
    image_destroy(result);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1920 * 1200);
}

void run_plain(benchmark::State& state, const Image* source) {
  const Palette palette = build_level_palette();
  ImageInfo info;
  image_info(source, &info);
  // Allocated once outside the timing; every pass overwrites it.
  std::vector<uint8_t> out(static_cast<size_t>(info.width) * info.height);
  for (auto _ : state) {
    uint8_t* o = out.data();
    for (int32_t y = 0; y < info.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(info.pixels + static_cast<size_t>(y) * info.pitch);
      // Channels go in from the low byte up: 0xFF102030 is looked up as 0x30, 0x20, 0x10, and the
      // top byte is ignored.
      for (int32_t x = 0; x < info.width; ++x)
        *o++ = nearest_palette_entry(palette, uint8_t(row[x]), uint8_t(row[x] >> 8), uint8_t(row[x] >> 16));
    }
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the stored bytes as read, so the scan cannot be dropped.
    benchmark::ClobberMemory();
  }
  // Same pixel count as run_convert, so the two items-per-second rates compare directly.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1920 * 1200);
}

void BM_ImageTo8Render(benchmark::State& state) { run_convert(state, render_picture()); }
void BM_PlainScanRender(benchmark::State& state) { run_plain(state, render_picture()); }
void BM_ImageTo8Noise(benchmark::State& state) { run_convert(state, noise_picture()); }
void BM_PlainScanNoise(benchmark::State& state) { run_plain(state, noise_picture()); }

}  // namespace

BENCHMARK(BM_ImageTo8Render)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScanRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageTo8Noise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScanNoise)->Unit(benchmark::kMillisecond);
