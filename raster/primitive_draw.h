// Painting the working primitives of one instance, in table order.
#pragma once

// The hub disc of a wheel, as a fraction of the tyre's radius.
inline constexpr double kHubRatio = 0.6699999999999999;

// A wheel's hub is painted in the material two entries on; -1 past the end
// of the table, where the tyre stays whole.
int hub_material(int tyre_material);

// A triangle's back is drawn only in a material of 1 or more: 0 stands for
// an open back, whatever the two-sided flag says.
inline bool back_is_drawn(int back_material) { return back_material >= 1; }

// Draws work_primitives 1 to work_primitive_count into target_image: later
// primitives paint over earlier ones. A primitive whose material (or, for a
// triangle, shade) lies outside the material table draws nothing; a wheel
// whose hub material would lie beyond the table draws its tyre only.
void draw_primitives();
