// Flat and patterned triangle filling into target_image.
#pragma once

#include <cstdint>

void fill_triangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, uint32_t colour);
void fill_triangle_patterned(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, uint32_t colour,
                             uint8_t pattern);
