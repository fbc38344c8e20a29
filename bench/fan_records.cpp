// Records of fan polygons: what building one costs an import (the packing
// included), and what drawing one costs a frame at 640x480 against the
// example car in the same run. The frame sorts each object's primitives
// with a quadratic sort, so a record whose fans load as 2,040 triangles
// shows what that sort costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/render_job.h"
#include "geometry/frame.h"
#include "raster/display.h"
#include "shapetool/fan_packing.h"
#include "shapetool/mesh.h"
#include "tests/support/archive_builder.h"
#include "tests/support/image_builder.h"
#include "tests/support/triangle_body_object.h"

namespace {

const std::filesystem::path kExamples = std::filesystem::path(POLYSNAP_SOURCE_DIR) / "examples";

// A car body of 494 triangles on 249 vertices, the example car's size.
TriangleBody car_body() { return ellipsoid_body(14, 19, {0, 0, 19}, {26, 54, 13}); }
// 2,040 triangles, each of the 255 vertices the hub of a ring of eight.
TriangleBody ring_body() { return torus_rings(15, 17, {0, 0, 20}, 40, 12); }

bool record_of(const TriangleBody& body, std::vector<uint8_t>& record, std::string& error) {
  return build_record(object_of(body, std::vector<int>(body.triangles.size(), 0)), {{.name = "mat1", .paint_jobs = {}}},
                      kDefaultMetresPerUnit, record, error);
}

// Each ring as one fan of ten corners, as a record holds it.
std::vector<uint8_t> ten_corner_fans() {
  const TriangleBody body = ring_body();
  ArchiveShape shape{.paint_jobs = 1, .vertices = body.vertices, .primitives = {}};
  for (size_t hub = 0; hub < body.vertices.size(); ++hub) {
    std::vector<FanTriangle> ring;
    for (size_t k = 0; k < 8; ++k) {
      const auto& t = body.triangles[8 * hub + k];
      ring.push_back({{t[0], t[2], t[1]}, 0});  // the record's winding
    }
    const std::vector<Fan> fans = pack_fans(ring);
    if (fans.size() != 1 || fans[0].count != kMostPolygonCorners) return {};
    shape.primitives.push_back({kMostPolygonCorners, 0, {1}, {fans[0].corners.begin(), fans[0].corners.end()}});
  }
  return shape_record_bytes(shape);
}

// The inputs are made when a benchmark runs, after every static table is.
void BM_BuildRecord(benchmark::State& state, TriangleBody (*make)()) {
  const TriangleBody body = make();
  std::vector<uint8_t> record;
  std::string error;
  const bool fits = record_of(body, record, error);
  for (auto _ : state) {
    record_of(body, record, error);
    benchmark::DoNotOptimize(record.data());
  }
  state.counters["primitives"] = fits ? view_shape_record(record).declared_primitives : 0;
  state.counters["triangles"] = static_cast<double>(body.triangles.size());
  if (!fits) state.SetLabel(error);
}

void BM_Frame(benchmark::State& state, std::vector<uint8_t> (*make)()) {
  const std::vector<uint8_t> record = make();
  if (record.empty()) {
    state.SkipWithError("no record");
    return;
  }
  const std::vector<uint8_t> defmat = image_test::read_file(kExamples / "defmat.txt");
  const std::vector<uint8_t> archive = archive_bytes({{"car1", record}});
  open_standard_display();
  render_width = 640;
  render_height = 480;
  const RenderResult job = render_job_from_bytes(
      archive, std::string_view(reinterpret_cast<const char*>(defmat.data()), defmat.size()), 1);
  if (job.car != LoadStatus::ok) state.SkipWithError("the record did not load");
  state.counters["triangles"] = loaded_primitive_count(view_shape_record(record));
  for (auto _ : state) render_frame();
  close_display();
}

std::vector<uint8_t> example_car_record() {
  const std::vector<uint8_t> archive = image_test::read_file(kExamples / "car.3sh");
  const ArchiveDirectoryView directory = view_archive_directory(archive);
  int64_t start = 0;
  if (!archive_entry_start(directory, 1, start)) return {};
  const ShapeRecordView view = view_shape_record_at(archive, start);
  return std::vector<uint8_t>(view.bytes.begin(), view.bytes.begin() + static_cast<ptrdiff_t>(view.length));
}

std::vector<uint8_t> fan_car_record() {
  std::vector<uint8_t> record;
  std::string error;
  return record_of(car_body(), record, error) ? record : std::vector<uint8_t>{};
}

BENCHMARK_CAPTURE(BM_BuildRecord, car_494_triangles, car_body)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildRecord, rings_2040_triangles, ring_body)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, example_car, example_car_record)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, fan_car_494_triangles, fan_car_record)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, ten_corner_fans_2040_triangles, ten_corner_fans)->Unit(benchmark::kMicrosecond);

}  // namespace
