// Triangle filling and primitive drawing against the bare span runs they
// are made of: the baselines draw precomputed spans of the same triangle
// with one solid draw_line each. Last, the example car with every material
// patterned, drawn at the largest size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/render_job.h"
#include "geometry/frame.h"
#include "raster/primitive_draw.h"
#include "raster/surface.h"
#include "raster/triangle_fill.h"
#include "scene/materials.h"
#include "scene/scene_store.h"

namespace {

struct Span {
  float row;
  float left;
  float right;
};

void open_target() {
  open_standard_display();
  render_width = 480;
  render_height = 320;
  target_image = image_create(480, 320, 0, 32, false);
}

void close_target() {
  image_destroy(target_image);
  close_display();
}

// Rows of the triangle (x0,y0) (x1,y0) (x2,y2) with y2 > y0, by interpolation.
std::vector<Span> flat_top_spans(double x0, double x1, double y0, double x2, double y2) {
  std::vector<Span> spans;
  for (double y = y0; y <= y2; y += 1) {
    const double t = (y - y0) / (y2 - y0);
    spans.push_back({static_cast<float>(y), static_cast<float>(std::floor(x0 + (x2 - x0) * t)),
                     static_cast<float>(std::floor(x1 + (x2 - x1) * t))});
  }
  return spans;
}

void BM_SpanBaselineLarge(benchmark::State& state) {
  open_target();
  const std::vector<Span> spans = flat_top_spans(0, 479, 0, 240, 319);
  for (auto _ : state)
    for (const Span& s : spans) draw_line(target_image, s.left, s.row, s.right, s.row, 1u, kLineKind, kSolid, kAbsolute);
  close_target();
}

void BM_FillTriangleLarge(benchmark::State& state) {
  open_target();
  for (auto _ : state) fill_triangle(0, 0, 479, 0, 240, 319, 1u);
  close_target();
}

void BM_FillTrianglePatternedLarge(benchmark::State& state) {
  open_target();
  for (auto _ : state) fill_triangle_patterned(0, 0, 479, 0, 240, 319, 1u, static_cast<uint8_t>(state.range(0)));
  close_target();
}

// 1000 small split triangles, about 12 rows each, as a car shape has them.
constexpr int kSmall = 1000;

void BM_SpanBaselineSmall(benchmark::State& state) {
  open_target();
  const std::vector<Span> spans = flat_top_spans(0, 10, 0, 4, 12);
  for (auto _ : state)
    for (int i = 0; i < kSmall; ++i) {
      const float dx = static_cast<float>(i % 40 * 11);
      const float dy = static_cast<float>(i / 40 * 12);
      for (const Span& s : spans)
        draw_line(target_image, s.left + dx, s.row + dy, s.right + dx, s.row + dy, 1u, kLineKind, kSolid, kAbsolute);
    }
  close_target();
}

void BM_FillTriangleSmall(benchmark::State& state) {
  open_target();
  for (auto _ : state)
    for (int i = 0; i < kSmall; ++i) {
      const int16_t dx = static_cast<int16_t>(i % 40 * 11);
      const int16_t dy = static_cast<int16_t>(i / 40 * 12);
      fill_triangle(dx, dy, static_cast<int16_t>(dx + 10), static_cast<int16_t>(dy + 5), static_cast<int16_t>(dx + 4),
                    static_cast<int16_t>(dy + 12), 1u);
    }
  close_target();
}

void BM_DrawPrimitivesSmall(benchmark::State& state) {
  open_target();
  for (uint32_t& c : materials[1].colour) c = 1u;
  for (int i = 0; i < kSmall; ++i) {
    const double dx = i % 40 * 11;
    const double dy = i / 40 * 12;
    work_vertices[3 * i + 1] = {dx, dy, 0};
    work_vertices[3 * i + 2] = {dx + 10, dy + 5, 0};
    work_vertices[3 * i + 3] = {dx + 4, dy + 12, 0};
    Primitive& p = work_primitives[i + 1];
    p = Primitive{};
    p.type = kTriangle;
    p.vertex[0] = 3 * i + 1;
    p.vertex[1] = 3 * i + 2;
    p.vertex[2] = 3 * i + 3;
    p.front_material = 1;
    p.back_material = -1;
    p.facing = -1;
  }
  work_vertex_count = 3 * kSmall;
  work_primitive_count = kSmall;
  for (auto _ : state) draw_primitives();
  work_primitive_count = 0;
  close_target();
}

// One triangle over half of the largest picture, solid and through each
// kind of mask.
void BM_FillTriangleHuge(benchmark::State& state) {
  open_standard_display();
  render_width = 8192;
  render_height = 8192;
  target_image = image_create(8192, 8192, 0, 32, false);
  const auto pattern = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    if (pattern == kPatternSolid)
      fill_triangle(0, 0, 8191, 0, 4096, 8191, 1u);
    else
      fill_triangle_patterned(0, 0, 8191, 0, 4096, 8191, 1u, pattern);
  }
  close_target();
}

// Patterns 1 to 6 in turn over the whole material table, so that every
// triangle of the car is drawn through a row mask.
void BM_PatternedCarLarge(benchmark::State& state) {
  std::filesystem::current_path(std::string(POLYSNAP_SOURCE_DIR) + "/examples");
  open_standard_display();
  render_width = static_cast<int16_t>(state.range(0));
  render_height = static_cast<int16_t>(state.range(0));
  const RenderResult job = render_job("car.3sh", 3);
  for (int m = 0; m < kMaterialCount; ++m) materials[m].pattern = static_cast<uint8_t>(kPatternGrate + m % (kPatternInverseGlass - kPatternGrate + 1));
  for (auto _ : state) render_frame();
  close_display();
}

}  // namespace

BENCHMARK(BM_SpanBaselineLarge);
BENCHMARK(BM_FillTriangleLarge);
BENCHMARK(BM_FillTrianglePatternedLarge)->Arg(1)->Arg(5);
BENCHMARK(BM_SpanBaselineSmall);
BENCHMARK(BM_FillTriangleSmall);
BENCHMARK(BM_DrawPrimitivesSmall);
BENCHMARK(BM_PatternedCarLarge)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTriangleHuge)->Arg(kPatternSolid)->Arg(kPatternGrate)->Arg(kPatternGrill)->Arg(kPatternGlass)->Unit(benchmark::kMillisecond);
