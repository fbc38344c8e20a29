// Filled circles.
#pragma once

#include "raster/image.h"

// A target of nullptr is the display page.
void fill_circle(Image* target, float cx, float cy, float radius, uint32_t colour);
