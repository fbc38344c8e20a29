#include "shapetool/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "base/sincos.h"
#include "base/text_escape.h"
#include "raster/primitive_draw.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "scene/shape_loader.h"
#include "shapetool/colour_match.h"
#include "shapetool/fan_packing.h"
#include "shapetool/first_seen.h"

namespace {

constexpr int kRoundSegments = 24;  // around a wheel or a sphere
constexpr int kSphereRings = 12;  // pole to pole
constexpr const char* kOverLimitHint = "(try --fit to simplify it into one record, or split the object)";
constexpr double kPatternAlpha = 0.5;

Point3 operator-(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point3 operator+(const Point3& a, const Point3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Point3 operator*(const Point3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point3 cross(const Point3& a, const Point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Point3& a) { return std::sqrt(dot(a, a)); }

// Any unit vector at right angles to a (non-zero) vector.
Point3 perpendicular(const Point3& a) {
  const Point3 axis = std::fabs(a[0]) < std::fabs(a[1]) ? Point3{1, 0, 0} : Point3{0, 1, 0};
  const Point3 p = cross(a, axis);
  return p * (1.0 / length(p));
}

// Asked of each triangle of a solid as it is made; false stops the solid.
using SolidCheck = std::function<bool(const Point3&, const Point3&, const Point3&)>;

struct MeshBuilder {
  ExportMesh mesh;
  SolidTriangles* solid = nullptr;  // the sphere or wheel being built
  const SolidCheck* check = nullptr;
  bool stopped = false;
  // By the material shown, its sides and its whole paint-job table.
  std::map<std::tuple<int, bool, std::vector<uint8_t>>, int> material_ids;
  std::map<std::pair<int, int>, int> part_ids;

  int material(int index, bool double_sided, const std::vector<uint8_t>& paint_jobs) {
    auto [it, added] = material_ids.try_emplace({index, double_sided, paint_jobs}, 0);
    if (!added) return it->second;
    MeshMaterial m;
    m.index = index;
    m.paint_jobs = paint_jobs;
    m.double_sided = double_sided;
    const bool in_table = index >= 0 && index < kMaterialCount;
    m.pattern = in_table ? materials[index].pattern : kPatternSolid;
    m.colour = in_table ? material_colour(materials[index], 0) : 0;
    m.alpha = m.pattern == kPatternTrans ? 0.0 : m.pattern == kPatternSolid ? 1.0 : kPatternAlpha;
    m.name = "mat" + std::to_string(index);
    if (const std::string_view word = pattern_keyword(m.pattern); !word.empty()) {
      m.name += '_';
      m.name += word;
    }
    if (double_sided) m.name += kTwoSidedSuffix;
    it->second = static_cast<int>(mesh.materials.size());
    mesh.materials.push_back(m);
    return it->second;
  }

  MeshPart& part(PartMode mode, int material_id) {
    auto [it, added] = part_ids.try_emplace({static_cast<int>(mode), material_id}, 0);
    if (added) {
      it->second = static_cast<int>(mesh.parts.size());
      mesh.parts.push_back(MeshPart{mode, material_id, {}});
    }
    return mesh.parts[static_cast<size_t>(it->second)];
  }

  void triangle(int material_id, const Point3& a, const Point3& b, const Point3& c) {
    if (stopped || (check != nullptr && !(stopped = !(*check)(a, b, c)))) return;
    if (solid != nullptr) solid->materials.push_back(material_id);
    auto& p = solid != nullptr ? solid->positions : part(PartMode::triangles, material_id).positions;
    for (const Point3* q : {&a, &b, &c}) p.push_back(*q);
  }

  void sphere(int material_id, const Point3& centre, double radius) {
    auto at = [&](int ring, int step) {
      // The poles are one point each, whatever the step.
      if (ring == 0) return centre + Point3{0, 0, radius};
      if (ring == kSphereRings) return centre + Point3{0, 0, -radius};
      const double theta = std::numbers::pi * ring / kSphereRings;
      // The seam closes exactly: the last step is the first again.
      const double phi = 2 * std::numbers::pi * (step % kRoundSegments) / kRoundSegments;
      double st, ct, sp, cp;
      cr_sincos(theta, &st, &ct);
      cr_sincos(phi, &sp, &cp);
      return centre + Point3{st * cp, st * sp, ct} * radius;
    };
    for (int i = 0; i < kSphereRings && !stopped; ++i)
      for (int j = 0; j < kRoundSegments && !stopped; ++j) {
        const Point3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
        if (i != kSphereRings - 1) triangle(material_id, a, b, c);
        if (i != 0) triangle(material_id, a, c, d);
      }
  }

  // Outer face centre v1 with rim points v2 and v3, inner face centre v4
  // (v5 and v6 are the inner face's rim points and follow from the rest).
  void wheel(int tyre, int hub, const Point3& outer, const Point3& rim, const Point3& rim2, const Point3& inner) {
    const Point3 u = rim - outer;
    const double radius = length(u);
    if (radius == 0) return;
    Point3 axle = inner - outer;
    if (length(axle) == 0) axle = cross(u, rim2 - outer);
    if (length(axle) == 0) axle = perpendicular(u);
    Point3 w = cross(axle, u);
    w = length(w) == 0 ? perpendicular(u) * radius : w * (radius / length(w));
    // u x w points along the axle, so angles grow counter-clockwise seen
    // from the inner face's side.
    if (dot(cross(u, w), axle) < 0) w = w * -1.0;
    auto ring = [&](const Point3& centre, double scale, int k) {
      const double a = 2 * std::numbers::pi * (k % kRoundSegments) / kRoundSegments;
      double s, c;
      cr_sincos(a, &s, &c);
      return centre + u * (c * scale) + w * (s * scale);
    };
    for (int k = 0; k < kRoundSegments && !stopped; ++k) {
      const Point3 p0 = ring(outer, 1, k), p1 = ring(outer, 1, k + 1);
      const Point3 q0 = ring(inner, 1, k), q1 = ring(inner, 1, k + 1);
      const Point3 ph0 = ring(outer, kHubRatio, k), ph1 = ring(outer, kHubRatio, k + 1);
      const Point3 qh0 = ring(inner, kHubRatio, k), qh1 = ring(inner, kHubRatio, k + 1);
      if (length(inner - outer) > 0) {
        triangle(tyre, p0, p1, q1);
        triangle(tyre, p0, q1, q0);
      }
      // Inner face looks along +axle, the outer one against it.
      triangle(tyre, qh0, q0, q1);
      triangle(tyre, qh0, q1, qh1);
      triangle(hub, inner, qh0, qh1);
      triangle(tyre, ph0, p1, p0);
      triangle(tyre, ph0, ph1, p1);
      triangle(hub, outer, ph1, ph0);
    }
  }
};

Point3 file_point(const RecordVertex& v) { return {double(v.x), double(v.y), double(v.z)}; }

// Corner c of a primitive whose indices all lie inside the record.
Point3 corner(const ShapeRecordView& record, const RecordPrimitive& p, size_t c) {
  return file_point(record_vertex(record, p.indices[c]));
}

// The material byte at a position material_position gave, 0 for none.
uint8_t selected_material(const RecordPrimitive& p, int position) {
  return position == 0 ? 0 : p.materials[static_cast<size_t>(position - 1)];
}

// A sphere or wheel, primitive k of the record, as its triangles.
void add_solid(MeshBuilder& b, const ShapeRecordView& record, const RecordPrimitive& p, size_t k, int position) {
  const int front = selected_material(p, position);
  const std::vector<uint8_t> jobs(p.materials.begin(), p.materials.end());
  auto at = [&](size_t c) { return corner(record, p, c); };
  b.solid = &b.mesh.solids.emplace_back(SolidTriangles{k, p.type, {}, {}});
  if (p.type == kSphere) {
    b.sphere(b.material(front, false, jobs), at(0), length(at(1) - at(0)));
  } else {
    // Past the table the tyre is whole: its hub discs take its material.
    auto hub_of = [](int tyre) { return hub_material(tyre) >= 0 ? hub_material(tyre) : tyre; };
    std::vector<uint8_t> hubs;
    for (uint8_t j : jobs) hubs.push_back(static_cast<uint8_t>(hub_of(j)));
    b.wheel(b.material(front, false, jobs), b.material(hub_of(front), false, hubs), at(0), at(1), at(2), at(3));
  }
  b.solid = nullptr;
}

// Each material's look in every paint job, as materials of their own, for
// readers that switch paint jobs (glTF material variants).
void add_paint_job_materials(MeshBuilder& b) {
  const size_t shown = b.mesh.materials.size();
  for (size_t m = 0; m < shown; ++m) {
    const std::vector<uint8_t> jobs = b.mesh.materials[m].paint_jobs;
    if (jobs.size() < 2) continue;
    const bool double_sided = b.mesh.materials[m].double_sided;
    std::vector<int> looks;
    for (uint8_t j : jobs) looks.push_back(b.material(j, double_sided, {}));
    b.mesh.materials[m].per_paint_job = std::move(looks);
  }
}

}  // namespace

Point3 to_interchange(const Point3& p, double scale) {
  const double s = scale / kFileUnitsPerUnit;
  return {-p[0] * s, p[2] * s, p[1] * s};
}

Point3 from_interchange(const Point3& p, double scale) {
  const double s = kFileUnitsPerUnit / scale;
  return {-p[0] * s, p[2] * s, p[1] * s};
}

bool record_vertex_at(const Point3& p, RecordVertex& v) {
  int16_t* fields[3] = {&v.x, &v.y, &v.z};
  for (size_t k = 0; k < 3; ++k) {
    const double r = std::round(p[k]);
    if (!(r >= -32768 && r <= 32767)) return false;
    *fields[k] = static_cast<int16_t>(r);
  }
  return true;
}

ExportMesh build_export_mesh(const ShapeRecordView& record, uint8_t paint_job) {
  MeshBuilder b;
  const int position = material_position(paint_job, record.paint_jobs);
  const std::vector<RecordPrimitive> held = held_primitives(record);
  for (size_t k = 0; k < held.size(); ++k) {
    const RecordPrimitive& p = held[k];
    const bool drawn = p.type == kPoint || p.type == kLine || p.type == kTriangle || p.type == kSphere ||
                       p.type == kWheel || is_polygon(p.type);
    if (!drawn || !indices_within(p, record.vertices_held)) {
      ++b.mesh.left_out;
      continue;
    }
    const int front = selected_material(p, position);
    const std::vector<uint8_t> jobs(p.materials.begin(), p.materials.end());
    // The loader gives a two-sided primitive its front material for the back.
    const bool two_sided = (p.flags & 1) != 0 && back_is_drawn(front);
    auto at = [&](size_t c) { return corner(record, p, c); };
    switch (p.type) {
      case kPoint:
        b.part(PartMode::points, b.material(front, false, jobs)).positions.push_back(at(0));
        break;
      case kLine: {
        auto& pos = b.part(PartMode::lines, b.material(front, false, jobs)).positions;
        pos.push_back(at(0));
        pos.push_back(at(1));
        break;
      }
      case kSphere:
      case kWheel:
        add_solid(b, record, p, k, position);
        break;
      default: {
        // The loader's fan; the engine shows the side from which the
        // corners run clockwise, so each triangle is written reversed.
        const int id = b.material(front, two_sided, jobs);
        for (size_t t = 2; t < p.indices.size(); ++t) {
          const std::array<size_t, 3> c = fan_corner_places(t);
          b.triangle(id, at(c[0]), at(c[2]), at(c[1]));
        }
      }
    }
  }
  add_paint_job_materials(b);
  return b.mesh;
}

namespace {

// A triangle as a file stores it: the single-precision corners, in order.
using TriangleKey = std::array<float, 9>;

TriangleKey triangle_key(const Point3& a, const Point3& b, const Point3& c) {
  TriangleKey key{};
  size_t i = 0;
  for (const Point3* p : {&a, &b, &c})
    for (double v : *p) key[i++] = static_cast<float>(v);
  return key;
}

}  // namespace

std::vector<KeptPrimitive> take_back_solids(ImportObject& object, const ShapeRecordView& record, uint8_t paint_job,
                                            double scale, double rescale) {
  std::vector<KeptPrimitive> kept;
  if (!record.complete) return kept;
  // Where each triangle of the object is, by its corners.
  std::multimap<TriangleKey, size_t> faces;
  for (size_t f = 0; f < object.faces.size(); ++f) {
    const ImportFace& face = object.faces[f];
    if (face.corners_kind != 3 || face.count != 3) continue;
    const auto& v = object.vertices;
    const std::span<const uint32_t> c = corners_of(object, face);
    faces.emplace(triangle_key(v[c[0]], v[c[1]], v[c[2]]), f);
  }
  std::vector<bool> taken(object.faces.size());
  const int position = material_position(paint_job, record.paint_jobs);
  const std::vector<RecordPrimitive> held = held_primitives(record);
  // Each solid is made only as far as the object still holds it, so the
  // work is that of the object's own faces, whatever the record claims.
  std::vector<size_t> found;
  const SolidCheck holds = [&](const Point3& a, const Point3& b, const Point3& c) {
    const TriangleKey key = triangle_key(to_interchange(a, scale), to_interchange(b, scale), to_interchange(c, scale));
    auto [first, last] = faces.equal_range(key);
    for (; first != last && taken[first->second]; ++first) {
    }
    if (first == last) return false;
    taken[first->second] = true;
    found.push_back(first->second);
    return true;
  };
  for (size_t k = 0; k < held.size(); ++k) {
    const RecordPrimitive& p = held[k];
    if ((p.type != kSphere && p.type != kWheel) || !indices_within(p, record.vertices_held)) continue;
    MeshBuilder b;
    b.check = &holds;
    found.clear();
    add_solid(b, record, p, k, position);
    KeptPrimitive solid{p.type, p.flags, selected_material(p, position), {}, {p.materials.begin(), p.materials.end()}};
    bool fits = !b.stopped;
    for (uint8_t i : p.indices) {
      RecordVertex v = record_vertex(record, i);
      if (rescale != 1) {
        int16_t* fields[3] = {&v.x, &v.y, &v.z};
        for (int16_t* f : fields) {
          const double r = std::round(*f * rescale);
          fits = fits && r >= -32768 && r <= 32767;
          *f = fits ? static_cast<int16_t>(r) : 0;
        }
      }
      solid.vertices.push_back(v);
    }
    if (!fits) {
      for (size_t f : found) taken[f] = false;  // edited, or out of range: it stays as triangles
      continue;
    }
    kept.push_back(std::move(solid));
  }
  // The corners stay where they are; only the faces that name them go.
  size_t kept_faces = 0;
  for (size_t f = 0; f < object.faces.size(); ++f)
    if (!taken[f]) object.faces[kept_faces++] = object.faces[f];
  object.faces.resize(kept_faces);
  return kept;
}

int table_material_for(const ImportMaterial& m) { return match_material(m).number; }

namespace {

// A primitive of the record being built, with its one material; its
// indices are a run of RecordDraft::indices.
struct DraftPrimitive {
  int8_t type;
  uint8_t flags;
  uint8_t material;
  uint32_t first;
  uint32_t count;
};

// The two-sided polygons kept so far, by material and sorted corners: OBJ
// needs a second face for the back of one, which the record already draws.
// Each key is a run of `keys` (material, corner count, corners); the table
// holds a key's start plus one, 0 for an empty slot.
struct TwoSidedSeen {
  std::vector<int> keys;
  std::vector<uint32_t> slots;
  size_t used = 0;

  static uint64_t hash(std::span<const int> key) {
    uint64_t h = 1469598103934665603ull;
    for (int v : key) h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
    return h;
  }
  std::span<const int> key_at(uint32_t start) const {
    return std::span<const int>(keys).subspan(start, 2 + static_cast<size_t>(keys[start + 1]));
  }
  uint32_t& slot_for(std::span<const int> key, uint64_t h) {
    const size_t mask = slots.size() - 1;
    for (size_t at = h & mask;; at = (at + 1) & mask) {
      uint32_t& slot = slots[at];
      if (slot == 0) return slot;
      const std::span<const int> there = key_at(slot - 1);
      if (std::equal(there.begin(), there.end(), key.begin(), key.end())) return slot;
    }
  }
  // True the first time a key is met.
  bool insert(uint8_t material, std::span<const int> sorted) {
    const auto start = static_cast<uint32_t>(keys.size());
    keys.push_back(material);
    keys.push_back(static_cast<int>(sorted.size()));
    keys.insert(keys.end(), sorted.begin(), sorted.end());
    const std::span<const int> key = key_at(start);
    if (2 * (used + 1) > slots.size()) grow();
    uint32_t& slot = slot_for(key, hash(key));
    if (slot != 0) {
      keys.resize(start);
      return false;
    }
    slot = start + 1;
    ++used;
    return true;
  }
  void grow() {
    std::vector<uint32_t> old = std::move(slots);
    slots.assign(old.empty() ? 64 : 2 * old.size(), 0);
    for (uint32_t s : old)
      if (s != 0) slot_for(key_at(s - 1), hash(key_at(s - 1))) = s;
  }
};

// What build_record gathers before anything is written.
struct RecordDraft {
  const ImportObject& object;
  double scale;
  std::string who;  // begins each error: object "<name>":
  bool capped = true;  // false to measure what a record would need, past its limits
  std::vector<int> welded;  // by object vertex: its record vertex, -1 until rounded
  std::vector<RecordVertex> vertices = {};
  FirstSeen<uint64_t> seen{kRecordLimit + 1};  // the vertices welded so far, by their bits
  std::vector<DraftPrimitive> primitives = {};
  std::vector<int> indices = {};
  TwoSidedSeen two_sided_seen = {};
  std::vector<int> corners = {};  // of the face being added
  std::vector<int> sorted = {};
  std::string error = {};
};

// Vertices are welded once rounded to file units. -1 (with the error) once
// there are more than a record holds.
int weld(RecordDraft& d, const RecordVertex& v) {
  const uint64_t key = record_vertex_bits(v);
  const auto [index, added] = d.seen.insert(key, spread_bits(key));
  if (added) d.vertices.push_back(v);
  if (d.capped && index > kRecordLimit - 1) {
    d.error = d.who + "more than 255 vertices, the most a shape record holds " + kOverLimitHint;
    return -1;
  }
  return static_cast<int>(index);
}

// The object's vertex i rounded to file units; false (with the error) when
// a coordinate does not fit 16 bits.
bool rounded_vertex(RecordDraft& d, uint32_t i, RecordVertex& v) {
  const Point3 f = from_interchange(d.object.vertices[i], d.scale);
  if (record_vertex_at(f, v)) return true;
  // The first coordinate that does not fit, as record_vertex_at tests them.
  double r = 0;
  for (double c : f)
    if (r = std::round(c); !(r >= -32768 && r <= 32767)) break;
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.0f", r);
  d.error = d.who + "a coordinate is " + (std::isfinite(r) ? shown : "not a finite number of") +
            " file units, outside -32768..32767 (try a smaller --scale)";
  return false;
}

// The record vertices of a face's corners into d.corners; false with the
// error.
bool face_corners(RecordDraft& d, const ImportFace& face) {
  d.corners.clear();
  for (uint32_t i : corners_of(d.object, face)) {
    if (i >= d.object.vertices.size()) {
      d.error = d.who + "a face names vertex " + std::to_string(i) + " of " + std::to_string(d.object.vertices.size());
      return false;
    }
    if (d.welded[i] < 0) {
      RecordVertex v{};
      if (!rounded_vertex(d, i, v)) return false;
      d.welded[i] = weld(d, v);
      if (d.welded[i] < 0) return false;
    }
    d.corners.push_back(d.welded[i]);
  }
  return true;
}

// A primitive whose indices are the last `count` of d.indices.
void add_primitive(RecordDraft& d, int8_t type, uint8_t flags, uint8_t material, size_t count) {
  d.primitives.push_back({type, flags, material, static_cast<uint32_t>(d.indices.size() - count),
                          static_cast<uint32_t>(count)});
}

// A polygon as records of at most ten corners, fanned around its first.
void add_polygon(RecordDraft& d, std::vector<int>& c, uint8_t flags, uint8_t material) {
  if (flags & 1) {
    d.sorted.assign(c.begin(), c.end());
    std::sort(d.sorted.begin(), d.sorted.end());
    if (!d.two_sided_seen.insert(material, d.sorted)) return;
  }
  // The engine shows the clockwise side: reverse, keeping the first corner.
  std::reverse(c.begin() + 1, c.end());
  for (size_t start = 1; start + 1 < c.size();) {
    const size_t end = std::min(start + kMostPolygonCorners - 2, c.size() - 1);
    d.indices.push_back(c[0]);
    for (size_t i = start; i <= end; ++i) d.indices.push_back(c[i]);
    add_primitive(d, static_cast<int8_t>(end - start + 2), flags, material, end - start + 2);
    start = end;
  }
}

void add_face(RecordDraft& d, const ImportFace& face, std::vector<int>& c, uint8_t flags, uint8_t material) {
  if (face.corners_kind == 1) {
    for (int i : c) {
      d.indices.push_back(i);
      add_primitive(d, kPoint, 0, material, 1);
    }
  } else if (face.corners_kind == 2) {
    for (size_t i = 1; i < c.size(); ++i) {
      d.indices.push_back(c[i - 1]);
      d.indices.push_back(c[i]);
      add_primitive(d, kLine, 0, material, 2);
    }
  } else if (c.size() >= 3) {
    add_polygon(d, c, flags, material);
  }
}

bool add_faces(RecordDraft& d, const std::vector<ImportMaterial>& mats) {
  // Only the materials the object's faces use are mapped: a file may hold
  // many objects and many materials.
  std::unordered_map<size_t, uint8_t> table_index;
  auto mapped = [&](size_t m) {
    auto [it, added] = table_index.try_emplace(m, 0);
    if (added) it->second = static_cast<uint8_t>(table_material_for(mats[m]));
    return it->second;
  };
  d.primitives.reserve(d.object.faces.size());
  d.indices.reserve(d.object.corners.size());
  for (const ImportFace& face : d.object.faces) {
    if (!face_corners(d, face)) return false;
    const bool has_material = face.material >= 0 && static_cast<size_t>(face.material) < mats.size();
    const size_t m = has_material ? static_cast<size_t>(face.material) : 0;
    const uint8_t material = has_material ? mapped(m) : 0;
    const uint8_t flags = has_material && mats[m].double_sided ? 1 : 0;
    add_face(d, face, d.corners, flags, material);
  }
  return true;
}

bool add_kept(RecordDraft& d, const std::vector<KeptPrimitive>& kept) {
  for (const KeptPrimitive& k : kept) {
    for (const RecordVertex& v : k.vertices) {
      const int w = weld(d, v);
      if (w < 0) return false;
      d.indices.push_back(w);
    }
    add_primitive(d, k.type, k.flags, k.material, k.vertices.size());
  }
  return true;
}

// Past 255 primitives, the triangles of the first `from_faces` primitives
// packed into fans, each fan where its first triangle was; the rest stay as
// they are. A record that fits keeps its triangles, and so its bytes.
void pack_draft(RecordDraft& d, size_t from_faces) {
  if (d.primitives.size() <= kRecordLimit) return;
  auto packed = [&](size_t k) { return k < from_faces && d.primitives[k].type == kTriangle; };
  std::vector<FanTriangle> triangles;
  for (size_t k = 0; k < d.primitives.size(); ++k) {
    if (!packed(k)) continue;
    const DraftPrimitive& p = d.primitives[k];
    const int* c = &d.indices[p.first];
    triangles.push_back({{c[0], c[1], c[2]}, static_cast<uint32_t>(p.flags) << 8 | p.material});
  }
  const std::vector<Fan> fans = pack_fans(triangles);
  std::vector<DraftPrimitive> primitives;
  std::vector<int> indices;
  auto fan = fans.begin();
  uint32_t triangle = 0;
  for (size_t k = 0; k < d.primitives.size(); ++k) {
    DraftPrimitive p = d.primitives[k];
    const auto first = static_cast<uint32_t>(indices.size());
    if (!packed(k)) {
      indices.insert(indices.end(), d.indices.begin() + p.first, d.indices.begin() + p.first + p.count);
    } else if (const uint32_t t = triangle++; fan != fans.end() && fan->first == t) {
      p.type = static_cast<int8_t>(fan->count);
      p.count = static_cast<uint32_t>(fan->count);
      indices.insert(indices.end(), fan->corners.begin(), fan->corners.begin() + fan->count);
      ++fan;
    } else {
      continue;
    }
    p.first = first;
    primitives.push_back(p);
  }
  d.primitives = std::move(primitives);
  d.indices = std::move(indices);
}

// One paint job; the reserved byte and the unread block are zero.
void write_draft(const RecordDraft& d, std::vector<uint8_t>& record) {
  const std::vector<uint8_t> bytes(d.indices.begin(), d.indices.end());
  std::vector<RecordPrimitive> fields;
  fields.reserve(d.primitives.size());
  for (const DraftPrimitive& p : d.primitives)
    fields.push_back({p.type, p.flags, {&p.material, 1}, std::span<const uint8_t>(bytes).subspan(p.first, p.count)});
  record.clear();
  append_shape_record(record, ShapeRecordFields{.paint_jobs = 1, .vertices = d.vertices, .primitives = fields});
}

// The draft of a record of the object, its triangles packed when they are
// too many; false with the error.
bool draft_record(RecordDraft& d, const std::vector<ImportMaterial>& mats, const std::vector<KeptPrimitive>& kept) {
  d.vertices.reserve(kRecordLimit + 1);
  if (!add_faces(d, mats)) return false;
  const size_t from_faces = d.primitives.size();
  if (!add_kept(d, kept)) return false;
  pack_draft(d, from_faces);
  return true;
}

RecordDraft draft_for(const ImportObject& object, double scale, bool capped) {
  return RecordDraft{.object = object,
                     .scale = scale,
                     .who = "object \"" + cut_quoted_text(object.name) + "\": ",
                     .capped = capped,
                     .welded = std::vector<int>(object.vertices.size(), -1)};
}

}  // namespace

bool build_record(const ImportObject& object, const std::vector<ImportMaterial>& mats, double scale,
                  std::vector<uint8_t>& record, std::string& error, const std::vector<KeptPrimitive>& kept) {
  RecordDraft d = draft_for(object, scale, true);
  if (!draft_record(d, mats, kept)) {
    error = d.error;
    return false;
  }
  if (d.primitives.size() > kRecordLimit) {
    error = d.who + std::to_string(d.primitives.size()) + " primitives, more than the 255 a shape record holds " +
            kOverLimitHint;
    return false;
  }
  write_draft(d, record);
  return true;
}

bool measure_record(const ImportObject& object, const std::vector<ImportMaterial>& mats, double scale,
                    const std::vector<KeptPrimitive>& kept, RecordNeeds& needs) {
  RecordDraft d = draft_for(object, scale, false);
  if (!draft_record(d, mats, kept)) return false;
  needs = {d.vertices.size(), d.primitives.size()};
  return true;
}

namespace {

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  template <typename T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
};

}  // namespace

uint64_t materials_digest(const std::vector<ImportMaterial>& mats) {
  Fnv f;
  for (const auto& m : mats) {
    f.bytes(m.name.data(), m.name.size());
    f.value(m.has_colour);
    f.value(m.red);
    f.value(m.green);
    f.value(m.blue);
    f.value(m.double_sided);
  }
  return f.h;
}

uint64_t geometry_digest_after(uint64_t materials, const std::vector<ImportObject>& imported) {
  Fnv f{materials};
  for (const auto& o : imported) {
    f.value(o.vertices.size());
    for (const auto& v : o.vertices) f.value(v);
    f.value(o.faces.size());
    for (const auto& face : o.faces) {
      f.value(face.corners_kind);
      f.value(face.material);
      // As the size of a vector of corners was hashed before they shared one.
      f.value(size_t{face.count});
      for (uint32_t c : corners_of(o, face)) f.value(c);
    }
  }
  return f.h;
}

uint64_t geometry_digest(const std::vector<ImportObject>& imported, const std::vector<ImportMaterial>& mats) {
  return geometry_digest_after(materials_digest(mats), imported);
}
