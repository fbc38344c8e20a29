// How much of a model's outline a simplified version keeps: both are drawn
// filled, without shading, in three orthographic views of the original's
// box, and each view gives intersection over union of the covered pixels.
#pragma once

#include <span>

#include "shapetool/mesh.h"

struct SilhouetteFigures {
  double front;  // looking along y, onto x and z
  double side;  // along x, onto y and z
  double top;  // along z, onto x and y
};

// Each view is a square of this many pixels on a side.
inline constexpr int kSilhouettePixels = 256;

// Triangles as three corners each, in file units (archive axes); a
// triangle with a corner that is not a finite number is left out. A pixel
// is covered when its centre is inside or on a triangle, of either winding.
// A view neither covers counts as 1, and so does a view in which the
// original's box has no area (a flat model seen edge on): there is nothing
// in it to tell the two apart. An original with no triangles has no box,
// so everything in the result is clipped away.
SilhouetteFigures compare_silhouettes(std::span<const Point3> original, std::span<const Point3> result);
