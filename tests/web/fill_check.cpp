// Runs of every length from every start within a vector, plain and through
// masks, at 16 and 32 bits: fails on any pixel written outside the run or
// wrong inside it, then prints a digest of every buffer, so that the native
// build and the web build (WebAssembly stores) can be compared bit for bit.
// Both run them twice, the native one with its widest stores, then with
// 16-byte ones.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "raster/run_fill.h"

namespace {

constexpr size_t kBytes = 1024;
alignas(32) uint8_t buffer[kBytes];
uint64_t digest = 1469598103934665603ull;

uint8_t background(size_t i) { return static_cast<uint8_t>(i * 37 + 11); }

// Pixel j of the run is painted when the mask's bit 15 - j % 16 is set.
bool check(size_t start, size_t n, uint32_t bpp, uint32_t value, uint16_t style) {
  for (size_t i = 0; i < kBytes; ++i) {
    const size_t first = start * bpp;
    const bool in_run = i >= first && i < first + n * bpp;
    const size_t j = (i - first) / bpp;
    const bool painted = in_run && ((style >> (15 - j % 16)) & 1u) != 0;
    const auto want = painted ? static_cast<uint8_t>(value >> (8 * ((i - first) % bpp))) : background(i);
    if (buffer[i] != want) {
      std::printf("FAIL: %u bytes a pixel, start %zu, %zu pixels, mask %04x: byte %zu is %02x, not %02x\n", bpp,
                  start, n, style, i, buffer[i], want);
      return false;
    }
    digest = (digest ^ buffer[i]) * 1099511628211ull;
  }
  return true;
}

}  // namespace

int main() {
  constexpr uint16_t kStyles[] = {0xFFFF, 0xAAAA, 0x5555, 0x3333, 0x6B6B, 0x8001, 0x0000};
  long runs = 0;
  for (const bool wide : {true, false}) {
    allow_wide_fill(wide);
    for (const uint32_t bpp : {2u, 4u}) {
      const uint32_t value = bpp == 4 ? 0xA1B2C3D4u : 0xE5F6u;
      for (size_t start = 0; start < 32 / bpp; ++start) {
        for (size_t n = 0; n <= 160; ++n) {
          for (const uint16_t style : kStyles) {
            for (size_t i = 0; i < kBytes; ++i) buffer[i] = background(i);
            if (style == 0xFFFF) {
              fill_pixels(buffer + start * bpp, n, bpp, value);
            } else {
              fill_masked_pixels(buffer + start * bpp, n, bpp, value, style);
            }
            if (!check(start, n, bpp, value, style)) return 1;
            ++runs;
          }
        }
      }
    }
  }
  std::printf("%ld %016llx\n", runs, static_cast<unsigned long long>(digest));
}
