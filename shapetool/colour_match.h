// Which table material an imported material becomes, said in one line.
#pragma once

#include <string>
#include <vector>

#include "shapetool/mesh.h"

// Over this distance a match is poor and a warning says so. The distance
// is between sRGB bytes, weighted by how the eye tells them apart: red and
// blue count by the pair's mean red, green most ("redmean"; black to white
// is 765).
inline constexpr double kPoorMatchDistance = 120;

struct MaterialMatch {
  int number;  // in the material table
  std::string report;  // its line: name and colour, the number and its colour
  std::string warning;  // a poor match, or none of the kind it needs; else empty
};

// A material named mat<N>, or carrying N in its extras, is N. An opaque one
// takes the nearest opaque unpatterned material of the loaded table, a
// see-through one (alpha below 1) the nearest glass or trans material.
MaterialMatch match_material(const ImportMaterial& material);
