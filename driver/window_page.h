// The display page shown in polyview's window.
#pragma once

#include "platform/window/window.h"
#include "raster/surface.h"

inline bool present_page(const Image* page) {
  ImageInfo info{};
  if (image_info(page, &info) != 0 || info.bytes_per_pixel != 4) return false;
  return present_pixels(info.pixels, info.width, info.height, info.pitch);
}
