// Compares a window grab (binary PPM) with TGA pictures composited on the
// window's default sky, colour bytes only: the window shows no alpha. Prints the index (from 0)
// of the first picture equal to the grab and exits 0; otherwise describes
// how the grab differs from the first picture and exits 1.
//
//   page_compare GRAB.ppm PICTURE.tga [PICTURE.tga...]
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "image/tga.h"
#include "raster/surface.h"

namespace {

struct Grab {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
};

bool read_ppm(const char* path, Grab* grab) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int32_t maxval = 0;
  in >> magic >> grab->width >> grab->height >> maxval;
  if (!in || magic != "P6" || maxval != 255 || grab->width < 1 || grab->height < 1) return false;
  in.get();
  grab->rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return grab->rgb.size() == static_cast<size_t>(grab->width) * grab->height * 3;
}

// "" when equal, else what differs.
std::string difference(const Grab& grab, const char* path) {
  Image* image = tga_load(path, nullptr);
  if (image == nullptr) return std::string(path) + ": " + tga_status.message;
  ImageInfo info;
  image_info(image, &info);
  std::ostringstream why;
  if (info.bytes_per_pixel == 4) image_composite_clear(image, image, kSkyColour32);
  if (info.width != grab.width || info.height != grab.height || info.bytes_per_pixel != 4) {
    why << path << " is " << info.width << "x" << info.height << ", the grab " << grab.width << "x" << grab.height;
  } else {
    int64_t differing = 0;
    for (int32_t y = 0; y < info.height; ++y) {
      for (int32_t x = 0; x < info.width; ++x) {
        const uint8_t* p = info.pixels + y * info.pitch + x * 4;  // blue, green, red, alpha
        const uint8_t* g = grab.rgb.data() + (static_cast<size_t>(y) * grab.width + x) * 3;
        if (p[2] == g[0] && p[1] == g[1] && p[0] == g[2]) continue;
        if (differing++ == 0)
          why << "first difference at (" << x << ", " << y << "): grab " << int(g[0]) << "," << int(g[1]) << ","
              << int(g[2]) << ", " << path << " " << int(p[2]) << "," << int(p[1]) << "," << int(p[0]);
      }
    }
    if (differing > 0) why << "; " << differing << " pixels differ";
  }
  image_destroy(image);
  return why.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: page_compare GRAB.ppm PICTURE.tga...\n");
    return 2;
  }
  Grab grab;
  if (!read_ppm(argv[1], &grab)) {
    std::fprintf(stderr, "page_compare: %s: not a binary PPM picture\n", argv[1]);
    return 2;
  }
  open_standard_display();
  std::string first;
  for (int i = 2; i < argc; ++i) {
    const std::string why = difference(grab, argv[i]);
    if (why.empty()) {
      std::printf("%d\n", i - 2);
      return 0;
    }
    if (i == 2) first = why;
  }
  std::printf("none: %s\n", first.c_str());
  return 1;
}
