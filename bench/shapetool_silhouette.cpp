// The fit's own check: compare_silhouettes for finely divided spheres of
// about 2,000 and 125,000 triangles against one of 432, about what a fitted
// record holds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "shapetool/silhouette.h"

namespace {

// A cube whose faces are divided n by n, pushed out onto a sphere: 12 n^2
// triangles.
std::vector<Point3> sphere(int n) {
  constexpr double kRadius = 1000;
  std::vector<Point3> triangles;
  const auto on_sphere = [&](int face, int i, int j) {
    const double u = 2.0 * i / n - 1, v = 2.0 * j / n - 1, w = face & 1 ? 1 : -1;
    Point3 p;
    p[face / 2] = w;
    p[(face / 2 + 1) % 3] = u;
    p[(face / 2 + 2) % 3] = v;
    const double r = kRadius / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return Point3{p[0] * r, p[1] * r, p[2] * r};
  };
  for (int face = 0; face < 6; ++face)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (auto [a, b] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
          triangles.push_back(on_sphere(face, i + a, j + b));
  return triangles;
}

void BM_SilhouetteAgainstFitted(benchmark::State& state) {
  const std::vector<Point3> original = sphere(static_cast<int>(state.range(0)));
  const std::vector<Point3> result = sphere(6);
  SilhouetteFigures f{};
  for (auto _ : state) benchmark::DoNotOptimize(f = compare_silhouettes(original, result));
  state.counters["triangles"] = static_cast<double>(original.size() / 3);
  state.counters["front"] = f.front;
  state.counters["side"] = f.side;
  state.counters["top"] = f.top;
}
BENCHMARK(BM_SilhouetteAgainstFitted)->Arg(13)->Arg(102)->Unit(benchmark::kMillisecond);

}  // namespace
