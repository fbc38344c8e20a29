// Prints a digest of the engine's sin and cos over every angle a frame record
// can give and over random arguments from tiny to huge, so that the native
// build, the web build and a native run on a CPU without FMA can be compared
// bit for bit.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/sincos.h"

namespace {

uint64_t digest = 1469598103934665603ull;
long count = 0;

void mix(double v) {
  double s;
  double c;
  cr_sincos(v, &s, &c);
  for (const double r : {s, c, cr_sin(v), cr_cos(v)}) {
    uint64_t bits;
    std::memcpy(&bits, &r, sizeof bits);
    digest = (digest ^ bits) * 1099511628211ull;
  }
  ++count;
}

}  // namespace

int main() {
  constexpr double kFrameAngle = 3.1415900000000003;
  for (int a = -32768; a < 32768; ++a) {
    mix(a * kFrameAngle / 512 - 6.283);
    mix(a * kFrameAngle / 512);
  }
  uint64_t x = 88172645463325252ull;
  for (const double range : {1e-9, 0.126, 0.855469, 2.426265, 10.0, 1e3, 1e6, 105414350.0, 1e9, 1e300}) {
    for (int i = 0; i < 100000; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      mix((static_cast<double>(x >> 11) / 9007199254740992.0 * 2 - 1) * range);
    }
  }
  // Both paths of each result: the digest covers the accurate path too.
  cr_force_accurate_path(true);
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    mix((static_cast<double>(x >> 11) / 9007199254740992.0 * 2 - 1) * 1e6);
  }
  cr_force_accurate_path(false);
  std::printf("%ld %016llx\n", count, static_cast<unsigned long long>(digest));
}
