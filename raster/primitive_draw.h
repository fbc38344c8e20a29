// Painting the working primitives of one instance, in table order.
#pragma once

inline constexpr double kHubRatio = 0.6699999999999999;

void draw_primitives();
