// TGA encoding and decoding against a plain copy of the same pixel bytes, on
// pictures shaped like a render: keyed magenta background, a central region
// of flat-coloured polygons, and some rows dithered every other pixel.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "image/tga.h"
#include "raster/surface.h"

namespace {

// Fills a triangle with one colour, by rows, within the image.
void fill_triangle(const ImageInfo& info, const double (&x)[3], const double (&y)[3], uint32_t colour,
                   bool dither) {
  // Works on row centres: each row between the topmost and lowest corner, cut to the image, is
  // tested at row + 0.5 against the three edges, and the outermost crossings bound the span to
  // fill.
  const double top = std::min({y[0], y[1], y[2]});
  const double bottom = std::max({y[0], y[1], y[2]});
  for (int row = std::max(0, static_cast<int>(top)); row <= std::min(info.height - 1, static_cast<int>(bottom)); ++row) {
    const double yc = row + 0.5;
    double lo = 1e30, hi = -1e30;
    for (int e = 0; e < 3; ++e) {
      const int f = (e + 1) % 3;
      // An edge counts only when exactly one of its ends lies at or above the row's centre. With
      // corner heights 2, 10 and 6 and a centre of 5.5, edges 2-10 and 6-2 are crossed and 10-6 is
      // not. Horizontal edges always drop out here, so the division below never has a zero
      // divisor.
      if ((y[e] <= yc) == (y[f] <= yc)) continue;
      const double xc = x[e] + (yc - y[e]) * (x[f] - x[e]) / (y[f] - y[e]);
      lo = std::min(lo, xc);
      hi = std::max(hi, xc);
    }
    // The pitch is in bytes, so the row offset is added before the cast to 32-bit pixels.
    auto* p = reinterpret_cast<uint32_t*>(info.pixels + static_cast<size_t>(row) * info.pitch);
    const int x0 = std::max(0, static_cast<int>(lo));
    const int x1 = std::min(info.width - 1, static_cast<int>(hi));
    // Both ends are included. Dithering writes only where column + row is even, so columns 0, 2, 4
    // on row 0 and 1, 3, 5 on row 1; the pixels between keep what was drawn before.
    for (int c = x0; c <= x1; ++c)
      if (!dither || ((c + row) & 1) == 0) p[c] = colour;
  }
}

// Opens the display only if none is open, then draws straight into the image's pixel memory
// through info.pixels. The fixed seed makes the picture for a given size the same on each run, so
// timings can be compared.
Image* render_like(int w, int h) {
  if (!display_open()) open_standard_display();
  Image* image = image_create(w, h, 0x00FF00FFu, 32, false);
  ImageInfo info;
  image_info(image, &info);
  std::mt19937 rng(42);
  // Dividing a 32-bit draw by 2^32 maps it to 0 up to, but not including, 1. The result depends
  // only on mt19937's sequence, which the standard fixes, unlike the algorithm of
  // std::uniform_real_distribution.
  auto uniform = [&](double a, double b) { return a + (b - a) * (rng() / 4294967296.0); };
  const int polygons = 400;
  for (int i = 0; i < polygons; ++i) {
    // Sizes scale with the picture: at 320x200 centres fall in x 80 to 240 and y 60 to 140 and r
    // is 4 to 24, so the corners stay inside the picture.
    const double cx = uniform(0.25, 0.75) * w, cy = uniform(0.3, 0.7) * h;
    const double r = uniform(0.02, 0.12) * std::min(w, h);
    double x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      x[k] = cx + uniform(-r, r);
      y[k] = cy + uniform(-r, r);
    }
    // Every tenth polygon is see-through: every other pixel.
    fill_triangle(info, x, y, 0xFF000000u | (rng() & 0xFFFFFF), i % 10 == 0);
  }
  return image;
}

struct Fixture {
  Image* image;
  std::vector<uint8_t> file;  // the image as tga_save32 writes it
  std::string path;
};

// Builds the picture, its file and the file's bytes on the first request for a size and returns
// the stored ones afterwards. References stay valid because std::map does not move its elements
// when others are added. The file name holds only the width, which is enough to keep 4096 and 320
// apart.
const Fixture& fixture(int w, int h) {
  static std::map<std::pair<int, int>, Fixture> made;
  auto it = made.find({w, h});
  if (it != made.end()) return it->second;
  Fixture f;
  f.image = render_like(w, h);
  f.path = (std::filesystem::temp_directory_path() / ("polysnap_bench_" + std::to_string(w) + ".tga")).string();
  tga_save32(f.path, f.image);
  std::FILE* in = std::fopen(f.path.c_str(), "rb");
  f.file.resize(std::filesystem::file_size(f.path));
  if (in != nullptr) {
    // The resize filled the buffer with zeros, so a short read would leave a tail that looks like
    // data; the bytes are dropped instead.
    if (std::fread(f.file.data(), 1, f.file.size(), in) != f.file.size()) f.file.clear();
    std::fclose(in);
  }
  return made.emplace(std::make_pair(w, h), std::move(f)).first->second;
}

// Counts pixels without row padding: 256,000 bytes at 320x200. The cast comes first so that the
// product is computed as size_t, not int.
size_t pixel_bytes(const ImageInfo& info) { return static_cast<size_t>(info.width) * info.height * 4; }

void BM_Memcpy(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ImageInfo info;
  image_info(f.image, &info);
  std::vector<uint8_t> out(pixel_bytes(info));
  for (auto _ : state) {
    std::memcpy(out.data(), info.pixels, out.size());
    // The copy is never read, so without these two calls the compiler could remove it.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

void BM_TgaEncodeRows(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ImageInfo info;
  image_info(f.image, &info);
  const auto w = static_cast<uint32_t>(info.width);
  // Room for every row at tga_row_capacity bytes; the loop below has no bounds check and relies on
  // no row exceeding that.
  std::vector<uint8_t> out(tga_row_capacity(w, 4) * info.height);
  size_t total = 0;
  for (auto _ : state) {
    uint8_t* o = out.data();
    // Bottom row first, the usual TGA order. The counter is signed so that the loop can end below
    // 0, and o moves on by the encoded length, which packs the rows without gaps.
    for (int32_t y = info.height - 1; y >= 0; --y)
      o += tga_encode_row(info.pixels + static_cast<size_t>(y) * info.pitch, w, 4, 4, o);
    total = static_cast<size_t>(o - out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["encoded_bytes"] = static_cast<double>(total);
  // Throughput is based on the raw pixels, not the encoded size, so it compares directly with the
  // plain copy.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixel_bytes(info)));
}

void BM_TgaSave32File(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ImageInfo info;
  image_info(f.image, &info);
  for (auto _ : state) {
    tga_save32(f.path, f.image);
    if (tga_status.code != 0) state.SkipWithError(tga_status.message.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixel_bytes(info)));
}

void BM_TgaDecodeBytes(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ImageInfo info;
  image_info(f.image, &info);
  for (auto _ : state) {
    // Decodes from memory, so no file access is timed; creating and destroying the image is.
    Image* image = tga_load_from_bytes(f.file.data(), f.file.size(), nullptr);
    if (image == nullptr) state.SkipWithError(tga_status.message.c_str());
    image_destroy(image);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixel_bytes(info)));
}

void BM_TgaLoadFile(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ImageInfo info;
  image_info(f.image, &info);
  // Written before the loop, untimed, so the file holds this picture whichever benchmarks ran
  // earlier.
  tga_save32(f.path, f.image);
  for (auto _ : state) {
    Image* image = tga_load(f.path, nullptr);
    if (image == nullptr) state.SkipWithError(tga_status.message.c_str());
    image_destroy(image);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixel_bytes(info)));
}

// A copy into a new image, the decoder's own baseline: allocation included.
void BM_MemcpyIntoNewImage(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ImageInfo info;
  image_info(f.image, &info);
  for (auto _ : state) {
    Image* image = image_create(info.width, info.height, 0, 32, true);
    ImageInfo to;
    image_info(image, &to);
    // One length serves both images, which relies on equal pitches; width and depth are the same.
    std::memcpy(to.pixels, info.pixels, static_cast<size_t>(info.pitch) * info.height);
    benchmark::DoNotOptimize(to.pixels);
    image_destroy(image);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixel_bytes(info)));
}

void sizes(benchmark::internal::Benchmark* b) { b->Args({4096, 2560})->Args({320, 200})->Unit(benchmark::kMicrosecond); }

}  // namespace

// Whichever benchmark runs first at a size builds its fixture, before its timed loop starts.
BENCHMARK(BM_Memcpy)->Apply(sizes);
BENCHMARK(BM_MemcpyIntoNewImage)->Apply(sizes);
BENCHMARK(BM_TgaEncodeRows)->Apply(sizes);
BENCHMARK(BM_TgaSave32File)->Apply(sizes);
BENCHMARK(BM_TgaDecodeBytes)->Apply(sizes);
BENCHMARK(BM_TgaLoadFile)->Apply(sizes);
