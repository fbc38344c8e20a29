// One frame of the scene store into target_image.
#pragma once

void render_frame();
void order_by_distance();
void clear_background();
