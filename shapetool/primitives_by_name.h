// Wheels and spheres from objects a 3D tool made: the engine draws them as
// its own primitives, so an object named for one is fitted, not tessellated.
#pragma once

#include <string>
#include <string_view>

#include "shapetool/mesh.h"

enum class NamedSolid { none, wheel, sphere };

// "wheel…", "tyre…" or "tire…" (any case) is a wheel, "sphere…" a sphere.
NamedSolid named_solid(std::string_view name);

// How far (a share of the radius, and never under a file unit) a vertex of
// a wheel may lie from the cylinder fitted to it.
inline constexpr double kCylinderTolerance = 0.05;

// The primitive fitted to the object's vertices, `metres_per_unit` being
// what one scene unit is in the file. A wheel's axle is its axis of least
// extent and its radius half the extent across; it is laid out as the
// export reads one: v1 the centre of the face farther from x = 0, v2 the rim
// above it (+z), v3 the rim ahead (+y), v4 to v6 the same on the other face.
// A sphere is its box's centre with half its largest extent. False, with
// the reason, for a wheel that is no cylinder or one that has no vertices.
bool fit_named_solid(const ImportObject& object, NamedSolid kind, double metres_per_unit, uint8_t material,
                     KeptPrimitive& solid, std::string& why);

// The material most of the object's faces use, -1 for none.
int main_material(const ImportObject& object);
