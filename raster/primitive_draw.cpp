#include "raster/primitive_draw.h"

void draw_primitives() {}
