// Reads "x sin(x) cos(x)" lines (bits in hexadecimal) and checks cr_sin,
// cr_cos and cr_sincos against them bit for bit, then again with the
// accurate path forced on every STRIDE-th line; prints one summary line,
// with the share of results that took the accurate path unforced.
//   sincos_eval NAME [STRIDE] < lines
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/sincos.h"

namespace {

uint64_t bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "angles";
  const long stride = argc > 2 ? std::atol(argv[2]) : 1;
  long lines = 0;
  long wrong = 0;
  unsigned long long fast_results = 0;
  unsigned long long accurate_unforced = 0;
  uint64_t xb, sb, cb;
  char line[256];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    if (std::sscanf(line, "%" SCNx64 " %" SCNx64 " %" SCNx64, &xb, &sb, &cb) != 3) continue;
    double x;
    std::memcpy(&x, &xb, sizeof x);
    for (const bool forced : {false, true}) {
      if (forced && lines % stride != 0) continue;
      cr_force_accurate_path(forced);
      const unsigned long long before = cr_accurate_path_count();
      double s, c;
      cr_sincos(x, &s, &c);
      const double results[4] = {s, cr_sin(x), c, cr_cos(x)};
      if (!forced) {
        accurate_unforced += cr_accurate_path_count() - before;
        fast_results += 4;
      }
      for (int k = 0; k < 4; ++k) {
        const uint64_t want = k < 2 ? sb : cb;
        if (bits(results[k]) == want) continue;
        if (++wrong <= 10) {
          std::fprintf(stderr, "%s: %s%s(%a) = %a, want %a\n", name, forced ? "accurate " : "",
                       k == 0 ? "cr_sincos sin" : k == 1 ? "cr_sin" : k == 2 ? "cr_sincos cos" : "cr_cos", x,
                       results[k], [&] { double w; std::memcpy(&w, &want, sizeof w); return w; }());
        }
      }
    }
    ++lines;
  }
  cr_force_accurate_path(false);
  std::printf("%-20s %8ld angles, %ld wrong, accurate path %.4f%% of results\n", name, lines, wrong,
              fast_results ? 100.0 * accurate_unforced / fast_results : 0.0);
  return wrong == 0 && lines > 0 ? 0 : 1;
}
