// import --fit's own stage, in-process and without parsing: a rounded car
// body of 2,000 and of 125,000 triangles, as a reader would hand it over,
// fitted to one shape record. Goals: 20 ms and 150 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "shapetool/fit.h"
#include "shapetool/units.h"

namespace {

// A superellipsoid 4.3 m long, `around` quads about its length and `along`
// rings from end to end: 2 * around * along triangles.
ImportObject body(int around, int along) {
  ImportObject o;
  o.name = "body";
  for (int i = 0; i <= along; ++i) {
    const double t = -1 + 2.0 * i / along;
    const double r = std::pow(1 - std::pow(std::fabs(t), 4), 0.25);
    for (int j = 0; j < around; ++j) {
      const double a = 2 * std::numbers::pi * j / around;
      const double c = std::cos(a), s = std::sin(a);
      const double x = 0.95 * r * std::copysign(std::sqrt(std::fabs(c)), c);
      const double z = 0.9 + 0.55 * r * std::copysign(std::sqrt(std::fabs(s)), s);
      o.vertices.push_back({x, z, 2.15 * t});
    }
  }
  for (int i = 0; i < along; ++i)
    for (int j = 0; j < around; ++j) {
      const auto a = static_cast<uint32_t>(i * around + j), b = static_cast<uint32_t>(i * around + (j + 1) % around);
      for (uint32_t c : {a, b, b + uint32_t(around), a, b + uint32_t(around), a + uint32_t(around)})
        o.corners.push_back(c);
      o.faces.push_back({3, 0, static_cast<uint32_t>(o.corners.size() - 6), 3});
      o.faces.push_back({3, 0, static_cast<uint32_t>(o.corners.size() - 3), 3});
    }
  return o;
}

void fit_body(benchmark::State& state, int around, int along) {
  const ImportObject o = body(around, along);
  const std::vector<ImportMaterial> materials = {ImportMaterial{.name = "paint", .has_colour = true, .red = 200, .paint_jobs = {}}};
  for (auto _ : state) {
    std::vector<uint8_t> record;
    std::vector<std::string> notes;
    std::string error;
    if (!fit_record(o, materials, kDefaultMetresPerUnit, {}, 1, {.entry = "car1"}, record, notes, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(record.data());
  }
  state.counters["triangles"] = static_cast<double>(o.faces.size());
}

void BM_Fit2000(benchmark::State& state) { fit_body(state, 50, 20); }
void BM_Fit125000(benchmark::State& state) { fit_body(state, 250, 250); }

}  // namespace

BENCHMARK(BM_Fit2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fit125000)->Unit(benchmark::kMillisecond);
