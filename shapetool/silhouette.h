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

// The smallest view is at least this many pixels on each side.
inline constexpr int kSilhouettePixels = 256;

// Triangles as three corners each, in file units (archive axes); a view
// neither covers counts as 1.
SilhouetteFigures compare_silhouettes(std::span<const Point3> original, std::span<const Point3> result);
