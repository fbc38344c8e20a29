// Cutting the working triangles at the near plane (camera space) and at the
// four image edges (pixel space). A cut triangle becomes one or two pieces
// on the inner side with the same winding; new corners go to the end of the
// working vertices, a second piece next to the first.
#pragma once

// The near plane: a vertex is in front when its depth is at least this.
inline constexpr double kNearPlane = 0.019999999999999997;

// Also removes every line with an end behind the near plane.
void clip_near();
// Left, right, top, bottom, each a pass over all working primitives.
void clip_to_image();
