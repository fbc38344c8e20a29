// The display page shown in polyview's window.
#pragma once

#include <string>

#include "platform/window/window.h"
#include "raster/surface.h"

// The window has no alpha: it shows the page composited on `background`,
// through a picture of its own, so the page stays as polyscene writes it.
// False, with the reason in *error, when the window cannot show it.
inline bool present_page(const Image* page, uint32_t background, std::string* error) {
  static OwnedImage shown;
  ImageInfo info{};
  if (image_info(page, &info) != 0 || info.bytes_per_pixel != 4) {
    *error = "no page to show";
    return false;
  }
  ImageInfo had{};
  if (image_info(shown.get(), &had) != 0 || had.width != info.width || had.height != info.height)
    shown.reset(image_create(info.width, info.height, 0, 32, false));
  if (!image_composite_clear(page, shown.get(), background)) {
    *error = "cannot make the picture the window shows (out of memory)";
    return false;
  }
  image_info(shown.get(), &info);
  return present_pixels(info.pixels, info.width, info.height, info.pitch, error);
}
