// Single pixels, text, and the rounding of coordinates that every drawing
// operation shares.
#pragma once

#include <cstdint>
#include <string_view>

#include "raster/image.h"

// A target of nullptr is the display page.
void set_pixel(Image* target, float x, float y, uint32_t colour);
uint32_t read_pixel(const Image* target, float x, float y);  // 0xFFFFFFFF outside or no display
void draw_text(Image* target, float x, float y, std::string_view text, uint32_t colour);

// Rounding of a float coordinate to a pixel: half away from zero, in double.
int64_t round_coordinate(float v);
