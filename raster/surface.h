// The drawing surface: off-screen images, the one memory-only display mode
// with its display page, and the drawing operations whose pixel rules are
// part of the output format.
#pragma once

#include "raster/circle_walk.h"
#include "raster/display.h"
#include "raster/image.h"
#include "raster/line_walk.h"
#include "raster/pixel_draw.h"
#include "raster/run_fill.h"
