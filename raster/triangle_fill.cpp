#include "raster/triangle_fill.h"

void fill_triangle(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, uint32_t) {}
void fill_triangle_patterned(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, uint32_t, uint8_t) {}
