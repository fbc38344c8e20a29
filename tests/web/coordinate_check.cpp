// The rounding of coordinates to pixels, which the web build does its own
// way below 2^23: fails on any float whose pixel is not the plain rule's
// (half away from zero in double, clamped to 2^60, NaN at 0), then prints a
// digest of every pixel, so that the native build and the web build can be
// compared bit for bit. The floats: both sides of every half and whole
// number up to 2^17, both sides of 2^23, 2^60 and the largest float, the
// special values, and a stride through every bit pattern.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "raster/pixel_draw.h"

namespace {

uint64_t digest = 1469598103934665603ull;
long count = 0;

int64_t plain_rule(float v) {
  if (std::isnan(v)) return 0;
  const double d = std::fmax(-1152921504606846976.0, std::fmin(static_cast<double>(v), 1152921504606846976.0));
  return d > 0 ? static_cast<int64_t>(d + 0.5) : static_cast<int64_t>(d - 0.5);
}

bool check(float v) {
  const int64_t pixel = round_coordinate(v);
  if (pixel != plain_rule(v)) {
    std::printf("FAIL: %a gives %lld, not %lld\n", static_cast<double>(v), static_cast<long long>(pixel),
                static_cast<long long>(plain_rule(v)));
    return false;
  }
  digest = (digest ^ static_cast<uint64_t>(pixel)) * 1099511628211ull;
  ++count;
  return true;
}

// v, its neighbours, and the same for -v.
bool check_around(float v) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const float s : {v, -v})
    for (const float w : {std::nextafter(s, -inf), s, std::nextafter(s, inf)})
      if (!check(w)) return false;
  return true;
}

}  // namespace

int main() {
  for (int n = 0; n <= 1 << 17; ++n)
    if (!check_around(static_cast<float>(n)) || !check_around(static_cast<float>(n) + 0.5f)) return 1;
  for (const float v : {0x1p-149f, 0x1p-126f, 0x1p-1f, 0x1p22f, 0x1p23f, 0x1p24f, 0x1p31f, 0x1p52f, 0x1p53f,
                        0x1p60f, 0x1p63f, 0x1p64f, std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::infinity()})
    if (!check_around(v)) return 1;
  if (!check(std::numeric_limits<float>::quiet_NaN())) return 1;
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 101) {
    const auto word = static_cast<uint32_t>(bits);
    float v;
    std::memcpy(&v, &word, sizeof v);
    if (!check(v)) return 1;
  }
  std::printf("%ld %016llx\n", count, static_cast<unsigned long long>(digest));
}
