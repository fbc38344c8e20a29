// Prints "WIDTH HEIGHT BYTES_PER_PIXEL" of a TGA file after decoding all of
// it, or the reader's message and status 1.
//
//   tga_info FILE
#include <cstdio>
#include <cstring>

#include "image/tga.h"
#include "raster/surface.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::printf("Usage: tga_info FILE\n");
    return argc == 2 ? 0 : 1;
  }
  if (open_standard_display() != 0) {
    std::fprintf(stderr, "tga_info: no drawing surface\n");
    return 1;
  }
  Image* image = tga_load(argv[1], nullptr);
  if (image == nullptr) {
    std::fprintf(stderr, "tga_info: %s: %s\n", argv[1], tga_status.message.c_str());
    close_display();
    return 1;
  }
  ImageInfo info;
  image_info(image, &info);
  std::printf("%d %d %d\n", info.width, info.height, info.bytes_per_pixel);
  image_destroy(image);
  close_display();
  return 0;
}
