#include "shapetool/fit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "base/text_escape.h"
#include "scene/scene_store.h"
#include "scene/shape_record.h"
#include "shapetool/archive.h"
#include "shapetool/first_seen.h"
#include "shapetool/fit_simplify.h"
#include "shapetool/paint_jobs.h"
#include "shapetool/silhouette.h"

namespace {

// A large model is reduced to about this many triangles before the search:
// each step then simplifies a small mesh, and the outline comes out the same.
constexpr size_t kFirstReduction = 2048;
constexpr const char* kManyParts = "a model of many separate parts cannot fit one record";

// A corner welded with its material: faces of two materials never share a
// vertex, so their boundary is a seam the simplifier keeps.
struct WeldKey {
  uint64_t grid;
  int material;
  bool operator==(const WeldKey&) const = default;
};

using Triangle = std::array<uint32_t, 3>;

uint64_t triangle_hash(const Triangle& t) { return spread_bits((uint64_t(t[0]) << 32 | t[1]) ^ spread_bits(t[2])); }

// The polygons as welded triangles on the record's grid.
struct Body {
  std::vector<float> positions;  // three per vertex, file units
  std::vector<int> materials;  // per vertex, -1 for none
  std::vector<uint32_t> indices;  // three per triangle, wound as the file's
};

// Only the vertices the triangles use, in the order first used.
Body compacted(const Body& from, std::span<const uint32_t> indices) {
  Body to;
  std::vector<uint32_t> moved(from.materials.size(), UINT32_MAX);
  for (uint32_t i : indices) {
    if (moved[i] == UINT32_MAX) {
      moved[i] = static_cast<uint32_t>(to.materials.size());
      to.materials.push_back(from.materials[i]);
      for (size_t k = 0; k < 3; ++k) to.positions.push_back(from.positions[3 * i + k]);
    }
    to.indices.push_back(moved[i]);
  }
  return to;
}

RecordVertex grid_point(const Body& body, uint32_t i) {
  return {static_cast<int16_t>(body.positions[3 * i]), static_cast<int16_t>(body.positions[3 * i + 1]),
          static_cast<int16_t>(body.positions[3 * i + 2])};
}

// Sorted, for lookups.
std::vector<uint64_t> grid_set(const Body& body, std::span<const uint32_t> indices) {
  std::vector<uint64_t> set;
  for (uint32_t i : indices) set.push_back(record_vertex_bits(grid_point(body, i)));
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

bool in_set(const std::vector<uint64_t>& set, uint64_t bits) { return std::binary_search(set.begin(), set.end(), bits); }

std::string figure(double f) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", f);
  return text;
}

// What a fit works from: the object split into the body it simplifies and
// the lines and points it keeps, and an object to build candidates in.
struct FitWork {
  const ImportObject& object;
  const std::vector<ImportMaterial>& materials;
  double metres_per_unit;
  const std::vector<KeptPrimitive>& kept;
  uint8_t jobs;
  Body body = {};
  std::vector<Point3> original = {};  // three corners per triangle, file units, unrounded
  std::vector<int> original_materials = {};  // those the polygons use
  size_t original_triangles = 0;
  std::vector<const ImportFace*> rest = {};  // lines and points
  std::vector<uint64_t> welded_points = {};  // of the body as welded, sorted, when lines or points are kept
  ImportObject candidate = {};
  size_t rest_faces = 0, rest_corners = 0;
};

int material_of(const FitWork& w, const ImportFace& f) {
  return f.material >= 0 && static_cast<size_t>(f.material) < w.materials.size() ? f.material : -1;
}

// The polygons welded and cleaned: a triangle with two corners on one grid
// point is dropped, and so is a second copy (either way round when its
// material shows both sides, as build_record keeps one). False with the
// record builder's own reason for a face it cannot take.
bool weld_body(FitWork& w, std::string& error) {
  size_t triangles = 0;
  for (const ImportFace& f : w.object.faces)
    if (f.corners_kind == 3 && f.count >= 3) triangles += f.count - 2;
  w.original_triangles = triangles;
  w.original.reserve(3 * triangles);
  FirstSeen<WeldKey> vertices(3 * triangles);
  FirstSeen<Triangle> seen(triangles);
  std::vector<bool> used_material(w.materials.size());
  for (const ImportFace& f : w.object.faces) {
    if (f.corners_kind != 3 || f.count < 3) {
      if (f.corners_kind < 3 && f.count > 0) w.rest.push_back(&f);
      continue;
    }
    const int m = material_of(w, f);
    if (m >= 0) used_material[static_cast<size_t>(m)] = true;
    const bool both_sides = m >= 0 && w.materials[static_cast<size_t>(m)].double_sided;
    const std::span<const uint32_t> c = corners_of(w.object, f);
    std::array<uint32_t, 3> welded{};
    auto weld = [&](uint32_t corner, uint32_t& index) {
      if (corner >= w.object.vertices.size()) return false;
      const Point3 p = from_interchange(w.object.vertices[corner], w.metres_per_unit);
      RecordVertex v{};
      if (!record_vertex_at(p, v)) return false;
      w.original.push_back(p);
      const WeldKey key{record_vertex_bits(v), m};
      const auto [i, added] = vertices.insert(key, spread_bits(key.grid ^ (uint64_t(uint32_t(m)) << 48)));
      if (added) {
        w.body.materials.push_back(m);
        for (int16_t q : {v.x, v.y, v.z}) w.body.positions.push_back(q);
      }
      index = i;
      return true;
    };
    for (size_t k = 1; k + 1 < c.size(); ++k) {
      if (!weld(c[0], welded[0]) || !weld(c[k], welded[1]) || !weld(c[k + 1], welded[2])) {
        // The builder names what is wrong with the face.
        ImportObject alone{w.object.name, w.object.vertices, {f}, w.object.corners};
        std::vector<uint8_t> unused;
        build_record(alone, w.materials, w.metres_per_unit, unused, error);
        return false;
      }
      if (welded[0] == welded[1] || welded[1] == welded[2] || welded[0] == welded[2]) continue;
      Triangle key = welded;
      if (both_sides) std::sort(key.begin(), key.end());
      else std::rotate(key.begin(), std::min_element(key.begin(), key.end()), key.end());
      if (seen.insert(key, triangle_hash(key)).second) w.body.indices.insert(w.body.indices.end(), welded.begin(), welded.end());
    }
  }
  for (size_t m = 0; m < used_material.size(); ++m)
    if (used_material[m]) w.original_materials.push_back(static_cast<int>(m));
  return true;
}

// The candidate object holds the body's vertices, then the object's for
// its lines and points, which lead its faces; each candidate only sets the
// triangles behind them.
void prepare_candidate(FitWork& w) {
  ImportObject& c = w.candidate;
  c.name = w.object.name;
  c.vertices.clear();
  const size_t n = w.body.materials.size();
  for (size_t i = 0; i < n; ++i)
    c.vertices.push_back(to_interchange({w.body.positions[3 * i], w.body.positions[3 * i + 1], w.body.positions[3 * i + 2]},
                                        w.metres_per_unit));
  c.faces.clear();
  c.corners.clear();
  if (!w.rest.empty()) {
    c.vertices.insert(c.vertices.end(), w.object.vertices.begin(), w.object.vertices.end());
    for (const ImportFace* f : w.rest) {
      ImportFace moved = *f;
      moved.first = static_cast<uint32_t>(c.corners.size());
      for (uint32_t k : corners_of(w.object, *f)) c.corners.push_back(static_cast<uint32_t>(k + n));
      c.faces.push_back(moved);
    }
  }
  w.rest_faces = c.faces.size();
  w.rest_corners = c.corners.size();
}

void set_triangles(FitWork& w, std::span<const uint32_t> indices) {
  ImportObject& c = w.candidate;
  c.faces.resize(w.rest_faces);
  c.corners.resize(w.rest_corners);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    c.faces.push_back({3, w.body.materials[indices[t]], static_cast<uint32_t>(c.corners.size()), 3});
    c.corners.insert(c.corners.end(), indices.begin() + static_cast<std::ptrdiff_t>(t),
                     indices.begin() + static_cast<std::ptrdiff_t>(t + 3));
  }
}

bool build_candidate(FitWork& w, std::span<const uint32_t> indices, std::vector<uint8_t>& record, std::string& why) {
  set_triangles(w, indices);
  return build_record_with_paint_jobs(w.candidate, w.materials, w.metres_per_unit, w.kept, w.jobs, record, why);
}

// The vertices of the kept lines and points as grid points, each with the
// number of its line or point: the object's own first, then those kept
// whole; `count` gets how many there are.
std::vector<std::pair<size_t, uint64_t>> kept_line_and_point_vertices(const FitWork& w, size_t& count) {
  std::vector<std::pair<size_t, uint64_t>> out;
  count = 0;
  auto at = [&](uint32_t corner, RecordVertex& v) {
    return corner < w.object.vertices.size() &&
           record_vertex_at(from_interchange(w.object.vertices[corner], w.metres_per_unit), v);
  };
  for (const ImportFace* f : w.rest) {
    const std::span<const uint32_t> c = corners_of(w.object, *f);
    const size_t step = f->corners_kind == 1 ? 1 : 2;
    for (size_t k = 0; k + step <= c.size(); ++k) {
      for (size_t j = k; j < k + step; ++j) {
        RecordVertex v{};
        if (at(c[j], v)) out.emplace_back(count, record_vertex_bits(v));
      }
      ++count;
    }
  }
  for (const KeptPrimitive& k : w.kept) {
    if (k.type != kLine && k.type != kPoint) continue;
    for (const RecordVertex& v : k.vertices) out.emplace_back(count, record_vertex_bits(v));
    ++count;
  }
  return out;
}

// The reason a record of these triangles does not fit: what it would
// need when that is over the limits, else the builder's own.
std::string refusal(FitWork& w, std::span<const uint32_t> indices, const std::string& start, const std::string& why) {
  set_triangles(w, indices);
  RecordNeeds needs{};
  if (!measure_record_with_paint_jobs(w.candidate, w.materials, w.metres_per_unit, w.kept, w.jobs, needs) ||
      (needs.vertices <= kRecordLimit && needs.primitives <= kRecordLimit))
    return why;
  return start + " need " + std::to_string(needs.vertices) + " vertices and " + std::to_string(needs.primitives) +
         " primitives, more than the 255 of each a shape record holds (" + kManyParts + ")";
}

// The kept lines and points that lay on the model, a vertex of one being a
// vertex of the welded polygons, and now have a vertex that is none of the
// fitted body's.
void note_loose_lines(const FitWork& w, std::span<const uint32_t> fitted, const std::string& who,
                      std::vector<std::string>& notes) {
  size_t count = 0;
  const auto vertices = kept_line_and_point_vertices(w, count);
  if (vertices.empty()) return;
  const std::vector<uint64_t> after = grid_set(w.body, fitted);
  std::vector<bool> loose(count);
  for (const auto& [primitive, bits] : vertices)
    if (in_set(w.welded_points, bits) && !in_set(after, bits)) loose[primitive] = true;
  const size_t n = static_cast<size_t>(std::count(loose.begin(), loose.end(), true));
  if (n > 0)
    notes.push_back("warning: " + who + ": " + std::to_string(n) + " of its " + std::to_string(count) +
                    " lines and points no longer lie on the fitted body (a vertex they shared with it is gone)");
}

void note_lost_materials(const FitWork& w, std::span<const uint32_t> fitted, const std::string& who,
                         std::vector<std::string>& notes) {
  std::vector<bool> kept(w.materials.size());
  for (uint32_t i : fitted)
    if (w.body.materials[i] >= 0) kept[static_cast<size_t>(w.body.materials[i])] = true;
  for (int m : w.original_materials)
    if (!kept[static_cast<size_t>(m)])
      notes.push_back("warning: " + who + ": material \"" + cut_quoted_text(w.materials[static_cast<size_t>(m)].name) +
                      "\" lost all its faces in the fit");
}

}  // namespace

bool fit_record(const ImportObject& object, const std::vector<ImportMaterial>& materials, double metres_per_unit,
                const std::vector<KeptPrimitive>& kept, uint8_t jobs, const FitRequest& request,
                std::vector<uint8_t>& record, std::vector<std::string>& notes, std::string& error) {
  if (!simplifier_available()) {
    error = kFitUnavailable;
    return false;
  }
  const std::string& who = request.entry;
  FitWork w{object, materials, metres_per_unit, kept, jobs};
  if (!weld_body(w, error)) return false;
  size_t lines_and_points = 0;
  if (!kept_line_and_point_vertices(w, lines_and_points).empty()) {
    std::vector<uint32_t> all(w.body.materials.size());
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    w.welded_points = grid_set(w.body, all);
  }
  // A large model is reduced once, and searched on what is left.
  std::vector<uint32_t> simplified;
  if (w.body.indices.size() / 3 > kFirstReduction) {
    simplify_triangles(w.body.indices, w.body.positions, kFirstReduction, simplified);
    w.body = compacted(w.body, simplified);
  }
  prepare_candidate(w);
  std::string why;
  if (!build_candidate(w, {}, record, why)) {
    error = who + ": " + refusal(w, {}, "the wheels, spheres, lines and points kept as they are", why);
    return false;
  }
  // The most triangles whose record fits: the simplifier's result is
  // tested on the record itself at each step.
  std::vector<uint32_t> best;
  std::vector<uint8_t> built;
  bool found = build_candidate(w, w.body.indices, built, why);
  if (found) {
    best = w.body.indices;
    record = built;
  }
  std::vector<uint32_t> smallest = w.body.indices;
  std::string smallest_why = why;
  for (size_t low = 0, high = w.body.indices.size() / 3; !found && high - low > 1;) {
    const size_t target = low + (high - low) / 2;
    simplify_triangles(w.body.indices, w.body.positions, target, simplified);
    if (build_candidate(w, simplified, built, why)) {
      low = target;
      if (best.empty() || simplified.size() > best.size()) {
        best = simplified;
        record = built;
      }
    } else {
      high = target;
      if (simplified.size() <= smallest.size()) {
        smallest = simplified;
        smallest_why = why;
      }
    }
  }
  if (!found && best.empty()) {
    error = who + ": " + refusal(w, smallest, "the simplifier stopped at " + std::to_string(smallest.size() / 3) +
                                                  " triangles, which with the wheels, spheres, lines and points kept",
                                 smallest_why);
    return false;
  }
  const ShapeRecordView view = view_shape_record(record);
  std::vector<Point3> result;  // the body's triangles, as the record holds them
  size_t polygons = 0;
  for (const RecordPrimitive& p : held_primitives(view)) {
    if (p.type != kTriangle && !is_polygon(p.type)) continue;
    ++polygons;
    auto at = [&](size_t c) {
      const RecordVertex v = record_vertex(view, p.indices[c]);
      return Point3{double(v.x), double(v.y), double(v.z)};
    };
    for (size_t t = 2; t < p.indices.size(); ++t)
      for (size_t c : fan_corner_places(t)) result.push_back(at(c));
  }
  const SilhouetteFigures s = compare_silhouettes(w.original, result);
  const std::array<std::pair<double, const char*>, 3> views = {{{s.front, "front"}, {s.side, "side"}, {s.top, "top"}}};
  const auto worst = *std::min_element(views.begin(), views.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (worst.first < request.floor) {
    char floor[32];
    std::snprintf(floor, sizeof floor, "%g", request.floor);
    error = who + ": the fitted shape keeps too little of the model's outline: " + figure(worst.first) + " in the " +
            worst.second + " view, under the " + floor + " of --fit-min-silhouette (" + kManyParts + ")";
    return false;
  }
  notes.push_back(who + ": fitted " + std::to_string(w.original_triangles) + " → " + std::to_string(result.size() / 3) +
                  " triangles in " + std::to_string(polygons) + " polygons on " + std::to_string(view.vertices_held) +
                  " vertices; silhouette " + figure(s.front) + " front, " + figure(s.side) + " side, " +
                  figure(s.top) + " top");
  note_lost_materials(w, best, who, notes);
  note_loose_lines(w, best, who, notes);
  return true;
}
