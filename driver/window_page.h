// The display page shown in polyview's window.
#pragma once

#include <string>

#include "platform/window/window.h"
#include "raster/surface.h"

// The window has no alpha: it shows the page composited on `background`,
// replaced as it is copied in, so the page stays as polyscene writes it.
// False, with the reason in *error, when the window cannot show it.
inline bool present_page(const Image* page, uint32_t background, std::string* error) {
  ImageInfo info{};
  if (image_info(page, &info) != 0 || info.bytes_per_pixel != 4) {
    *error = "no page to show";
    return false;
  }
  return present_pixels(info.pixels, info.width, info.height, info.pitch, kClearColour32, background, error);
}
