// The present floor as a program of its own: a 1280x960 page shown N times
// (default 2000) through SDL's window surface, and nothing else. Prints the
// microseconds of one present, the median of 5 runs. SDL_VIDEODRIVER picks
// the driver, as for polyview.
//   present_floor [N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/present_floor.h"

int main(int argc, char** argv) {
  constexpr int32_t kWidth = 1280;
  constexpr int32_t kHeight = 960;
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
  if (count < 1 || SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "present_floor: %s\n", count < 1 ? "want a count of at least 1" : SDL_GetError());
    return 1;
  }
  const FloorWindow f = open_floor_window(kWidth, kHeight);
  if (f.screen == nullptr) {
    std::fprintf(stderr, "present_floor: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<uint32_t> page(static_cast<size_t>(kWidth) * kHeight);
  for (size_t i = 0; i < page.size(); ++i) page[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  std::vector<double> us;
  for (int run = 0; run < 6; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
      if (!floor_present(f, page.data(), kWidth, kHeight, kWidth * 4)) {
        std::fprintf(stderr, "present_floor: %s\n", SDL_GetError());
        return 1;
      }
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    if (run > 0) us.push_back(took.count() / static_cast<double>(count));  // the first warms up
  }
  std::sort(us.begin(), us.end());
  std::printf("present floor %dx%d (%s): %.1f us a present\n", kWidth, kHeight, SDL_GetCurrentVideoDriver(),
              us[us.size() / 2]);
  return 0;
}
