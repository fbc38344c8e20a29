/*
 * Sorts objects into wheels, spheres and neither by how their names start, and fits the few points
 * that define a wheel or sphere to an object's vertices. The fit works on the bounding box in file
 * units and archive axes: a sphere takes its centre and radius from it, a wheel its axle as well,
 * after which the vertices are tested against that cylinder. Points enter the primitive through a
 * conversion that can fail, and a failed fit returns its reason in words.
 */
#include "shapetool/primitives_by_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "scene/scene_store.h"

namespace {

// The name is lowered but the word is not, so the word must be given in lower case. A prefix is
// enough: "Wheel_FL" and "wheelbase" both count as wheels.
bool starts_with_word(std::string_view name, std::string_view word) {
  if (name.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != word[i]) return false;
  return true;
}

}  // namespace

NamedSolid named_solid(std::string_view name) {
  if (starts_with_word(name, "wheel") || starts_with_word(name, "tyre") || starts_with_word(name, "tire"))
    return NamedSolid::wheel;
  if (starts_with_word(name, "sphere")) return NamedSolid::sphere;
  return NamedSolid::none;
}

int main_material(const ImportObject& object) {
  std::map<int, size_t> uses;
  for (const ImportFace& f : object.faces) ++uses[f.material];
  int best = -1;
  size_t most = 0;
  // The map runs in ascending index order and a later material must have more faces to win, so a
  // tie goes to the lower index: 4 faces each on materials 2 and 5 give 2.
  for (const auto& [material, n] : uses)
    if (n > most) {
      most = n;
      best = material;
    }
  return best;
}

bool fit_named_solid(const ImportObject& object, NamedSolid kind, double metres_per_unit, uint8_t material,
                     KeptPrimitive& solid, std::string& why) {
  std::vector<Point3> points;  // file units, archive axes
  for (const ImportFace& f : object.faces)
    for (uint32_t c : corners_of(object, f))
      if (c < object.vertices.size()) points.push_back(from_interchange(object.vertices[c], metres_per_unit));
  if (points.empty()) {
    why = "it has no faces";
    return false;
  }
  Point3 low = points[0], high = points[0];
  for (const Point3& p : points)
    for (size_t k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], p[k]);
      high[k] = std::max(high[k], p[k]);
    }
  Point3 centre, extent;
  for (size_t k = 0; k < 3; ++k) {
    centre[k] = (low[k] + high[k]) / 2;
    extent[k] = high[k] - low[k];
  }
  solid = KeptPrimitive{kind == NamedSolid::wheel ? kWheel : kSphere, 0, material, {}};
  auto add = [&](const Point3& p) {
    RecordVertex v{};
    if (!record_vertex_at(p, v)) return false;
    solid.vertices.push_back(v);
    return true;
  };
  if (kind == NamedSolid::sphere) {
    const double r = *std::max_element(extent.begin(), extent.end()) / 2;
    if (add(centre) && add({centre[0], centre[1], centre[2] + r})) return true;
    why = "it does not fit 16-bit file units";
    return false;
  }
  // Equal extents give the first of them, so a cubic box has its axle along x.
  const size_t axle = static_cast<size_t>(std::min_element(extent.begin(), extent.end()) - extent.begin());
  // Straight up where the axle allows, then ahead, then across.
  constexpr std::array<size_t, 3> kRimOrder = {2, 1, 0};
  // An axle along x gives the rim axes z then y, along y z then x, along z y then x.
  std::array<size_t, 2> rim{};
  size_t n = 0;
  for (size_t k : kRimOrder)
    if (k != axle && n < 2) rim[n++] = k;
  const double r = std::max(extent[rim[0]], extent[rim[1]]) / 2;
  // A radius of 100 allows 5 file units, one of 10 the floor of 1. The extents compared below are
  // diameters, so they may differ by twice that: 200 by 192 passes, 200 by 188 does not.
  const double tolerance = std::max(1.0, kCylinderTolerance * r);
  char shown[96];
  if (std::fabs(extent[rim[0]] - extent[rim[1]]) > 2 * tolerance) {
    std::snprintf(shown, sizeof shown, "it is %.0f by %.0f file units across its axle, not round", extent[rim[0]],
                  extent[rim[1]]);
    why = shown;
    return false;
  }
  for (const Point3& p : points) {
    const double a = p[rim[0]] - centre[rim[0]], b = p[rim[1]] - centre[rim[1]];
    const double d = std::sqrt(a * a + b * b);
    // Rim vertices may lie anywhere along the axle; vertices nearer to it, such as a hub's centre,
    // must lie at one of the end faces.
    const bool on_rim = std::fabs(d - r) <= tolerance;
    const bool on_face = d <= r + tolerance && (std::fabs(p[axle] - low[axle]) <= tolerance ||
                                                 std::fabs(p[axle] - high[axle]) <= tolerance);
    if (!on_rim && !on_face) {
      std::snprintf(shown, sizeof shown, "a vertex lies %.1f file units from the axle of a cylinder of radius %.1f", d, r);
      why = shown;
      return false;
    }
  }
  Point3 face_low = centre, face_high = centre;
  face_low[axle] = low[axle];
  face_high[axle] = high[axle];
  // With an axle along y or z both centres have the same x, and the tie makes the high face the
  // outer one.
  const bool high_is_outer = std::fabs(face_high[0]) >= std::fabs(face_low[0]);
  const Point3 outer = high_is_outer ? face_high : face_low, inner = high_is_outer ? face_low : face_high;
  for (const Point3& c : {outer, inner}) {
    Point3 up = c, ahead = c;
    up[rim[0]] += r;
    ahead[rim[1]] += r;
    if (!add(c) || !add(up) || !add(ahead)) {
      why = "it does not fit 16-bit file units";
      return false;
    }
  }
  return true;
}
