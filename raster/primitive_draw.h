// Painting the working primitives of one instance, in table order.
#pragma once

// The hub disc of a wheel, as a fraction of the tyre's radius.
inline constexpr double kHubRatio = 0.6699999999999999;

// Draws work_primitives 1 to work_primitive_count into target_image: later
// primitives paint over earlier ones. A primitive whose material (or, for a
// triangle, shade) lies outside the material table draws nothing; a wheel
// whose hub material would lie beyond the table draws its tyre only.
void draw_primitives();
