#include "geometry/frame.h"

#include "raster/surface.h"
#include "scene/scene_store.h"

void order_by_distance() {}

void clear_background() {
  draw_line(target_image, 0.0f, 0.0f, static_cast<float>(render_width - 1), static_cast<float>(render_height - 1),
            0x00FF00FFu, kFilledBox, kSolid, kAbsolute);
}

void render_frame() {}
