// Conversions between 8-, 16- and 32-bit images, the fixed level palette for
// 8-bit output, and the 8x reduction of a key-coloured picture to a coverage
// image. Each conversion returns a new image (the caller destroys it) and
// leaves its source unchanged. A missing source, a source of the wrong depth
// or a shrink_8x source smaller than 480 x 320 gives nullptr, as does a
// refused image_create; the source is never read outside its pixels.
#pragma once

#include <cstdint>

#include "image/tga.h"
#include "raster/surface.h"

Image* image_16_to_32(const Image* source);  // source 2 bytes per pixel
Image* image_32_to_16(const Image* source);  // source 4 bytes per pixel
Image* image_8_to_32(const Image* source, const Palette& palette);  // source 1 byte per pixel
Image* image_32_to_8(const Image* source, const Palette& palette);  // source 4 bytes per pixel

// Entry 64b + 8g + r: blue 85b, green and red the level values of g and r
// (n x 36.4 rounded to nearest, ties to even).
Palette build_level_palette();

// 60 x 40 image in the display's depth from the top-left 480 x 320 pixels of
// a 32-bit source: each pixel sums its 8 x 8 block's non-magenta colours over
// the whole block, with alpha 255 - 4n for n magenta samples (0 for 64).
Image* shrink_8x(const Image* source);

// The palette entry nearest to blue, green, red by the sum of absolute
// differences, the lowest index winning ties: the plain 256-entry scan.
uint8_t nearest_palette_entry(const Palette& palette, uint8_t blue, uint8_t green, uint8_t red);
