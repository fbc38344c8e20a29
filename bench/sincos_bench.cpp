// The engine's sin and cos against the C library's, on the fast path, on the
// accurate path forced, and on huge arguments; each also reports the share
// of its results that took the accurate path unforced.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/sincos.h"

namespace {

// The fixed seed gives the same 4096 angles for the same range on every run, so benchmarks sharing
// a range time identical inputs. The count is a power of two, which lets callers wrap their index
// with & 4095.
std::vector<double> angles(double lo, double hi) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<double> out(4096);
  for (double& x : out) x = d(rng);
  return out;
}

// The path counter runs on across benchmarks, so the caller reads it before its loop and only the
// increase is divided by the results.
void accurate_share(benchmark::State& state, unsigned long long before, double results) {
  state.counters["accurate_share"] = static_cast<double>(cr_accurate_path_count() - before) / results;
}

void BM_CrSincos(benchmark::State& state, double range) {
  const std::vector<double> xs = angles(-range, range);
  const unsigned long long before = cr_accurate_path_count();
  size_t i = 0;
  for (auto _ : state) {
    double s, c;
    cr_sincos(xs[i++ & 4095], &s, &c);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
  }
  // Each call yields a sine and a cosine, so 1000 calls count as 2000 results.
  accurate_share(state, before, 2.0 * static_cast<double>(i));
}
BENCHMARK_CAPTURE(BM_CrSincos, two_pi, 6.283185307179586);
BENCHMARK_CAPTURE(BM_CrSincos, million, 1e6);
BENCHMARK_CAPTURE(BM_CrSincos, huge, 1e300);

void BM_LibmSinCos(benchmark::State& state, double range) {
  const std::vector<double> xs = angles(-range, range);
  size_t i = 0;
  for (auto _ : state) {
    const double x = xs[i++ & 4095];
    double s = std::sin(x);
    double c = std::cos(x);
    // Without these the compiler could drop the calls, as nothing else reads the results.
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK_CAPTURE(BM_LibmSinCos, two_pi, 6.283185307179586);
BENCHMARK_CAPTURE(BM_LibmSinCos, million, 1e6);
BENCHMARK_CAPTURE(BM_LibmSinCos, huge, 1e300);

// Draws the same angles as the two_pi run of BM_CrSincos, so the two timings compare separate
// calls with the joint one.
void BM_CrSinCosSeparate(benchmark::State& state) {
  const std::vector<double> xs = angles(-6.283185307179586, 6.283185307179586);
  size_t i = 0;
  for (auto _ : state) {
    const double x = xs[i++ & 4095];
    double s = cr_sin(x);
    double c = cr_cos(x);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_CrSinCosSeparate);

// One result from the accurate path (cr_sin with it forced).
void BM_CrSinAccurate(benchmark::State& state, double range) {
  const std::vector<double> xs = angles(-range, range);
  cr_force_accurate_path(true);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(cr_sin(xs[i++ & 4095]));
  // The switch outlives this function, so leaving it on would force the accurate path in
  // benchmarks run later.
  cr_force_accurate_path(false);
}
BENCHMARK_CAPTURE(BM_CrSinAccurate, two_pi, 6.283185307179586)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CrSinAccurate, huge, 1e300)->Unit(benchmark::kMicrosecond);

}  // namespace
