// The neutral mesh between a shape record and the interchange formats.
//
// Export: a record becomes parts (points, lines, triangles), one per material,
// in archive space and file units, wound counter-clockwise seen from the
// front as interchange readers expect. Import: an object read from a file
// (interchange axes, metres) becomes a shape record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shapetool/archive.h"

// Archive x right, y forward, z up against interchange X = -x, Y = z (up),
// Z = y (forward); one scene unit (512 file units) is one metre.
using Point3 = std::array<double, 3>;
Point3 to_interchange(const Point3& file_units, double scale);
Point3 from_interchange(const Point3& metres, double scale);
// Rounded to file units; false when it leaves 16 bits.
bool record_vertex_at(const Point3& file_units, RecordVertex& v);
// A record vertex's three fields as one key: equal keys, one vertex.
inline uint64_t record_vertex_bits(const RecordVertex& v) {
  return (uint64_t(uint16_t(v.x)) << 32) | (uint64_t(uint16_t(v.y)) << 16) | uint16_t(v.z);
}

// The most vertices, and the most primitives, a shape record holds: V and P
// are single bytes.
inline constexpr size_t kRecordLimit = 255;

enum class PartMode : uint8_t { points = 0, lines = 1, triangles = 4 };  // glTF mode numbers

// Ends the name of a material whose faces show both sides.
inline constexpr std::string_view kTwoSidedSuffix = "_two_sided";

struct MeshMaterial {
  int index;  // in the material table
  bool double_sided;
  uint8_t pattern;
  uint32_t colour;  // 0xAARRGGBB, the material's first colour
  double alpha;  // 1 solid, 0.5 for the dot and stripe patterns, 0 for trans
  std::string name;  // mat<N>, then the pattern word and "two_sided" when they apply
  std::vector<uint8_t> paint_jobs;  // the material of its primitives in each paint job
  // With two paint jobs or more: the material (into ExportMesh::materials)
  // that shows each paint job.
  std::vector<int> per_paint_job = {};
};

struct MeshPart {
  PartMode mode;
  int material;  // into ExportMesh::materials
  std::vector<Point3> positions;  // 1, 2 or 3 per element, file units
};

// The triangles one sphere or wheel became, kept out of the parts: each
// solid is written as an object of its own, named for its kind.
struct SolidTriangles {
  size_t primitive;  // its index among the record's primitives
  int8_t type;  // kSphere or kWheel
  std::vector<Point3> positions;  // 3 per triangle, file units, as written
  std::vector<int> materials;  // per triangle, into ExportMesh::materials
};

struct ExportMesh {
  std::vector<MeshMaterial> materials;
  std::vector<MeshPart> parts;
  std::vector<SolidTriangles> solids;
  int left_out = 0;  // primitives naming a vertex beyond V, or not drawn
};

// The shape as the loader makes it for that paint job, colours from the
// material table already loaded.
ExportMesh build_export_mesh(const ShapeRecordView& record, uint8_t paint_job);

struct ImportMaterial {
  std::string name;
  bool has_colour = false;
  uint8_t red = 0, green = 0, blue = 0;
  bool double_sided = false;
  double alpha = 1;
  int number = -1;  // the table number its extras give, -1 for none
  std::vector<uint8_t> paint_jobs;  // its extras' paint-job table, or the variants'
};

// Faces keep their corners in one array of the object, so that reading a
// model allocates per object, not per face.
struct ImportFace {
  uint8_t corners_kind;  // 1 point, 2 line, 3 polygon (3 or more corners)
  int material;  // into the materials, -1 for none
  uint32_t first;  // its corners in ImportObject::corners
  uint32_t count;
};

struct ImportObject {
  std::string name;
  std::vector<Point3> vertices;  // interchange axes, metres
  std::vector<ImportFace> faces;
  std::vector<uint32_t> corners;  // each face's in a run, counter-clockwise seen from the front
};

inline std::span<const uint32_t> corners_of(const ImportObject& object, const ImportFace& face) {
  return std::span<const uint32_t>(object.corners).subspan(face.first, face.count);
}

// A primitive of the original record that an edited export still holds
// unchanged, kept whole rather than rebuilt from its triangles.
struct KeptPrimitive {
  int8_t type;
  uint8_t flags;
  uint8_t material;
  std::vector<RecordVertex> vertices;  // in the order of its index bytes
  std::vector<uint8_t> paint_jobs = {};  // its material in each paint job, when known
};

// Takes out of `object` the triangles of every sphere and wheel that an
// export of `record` (paint job, scale) made and that the file still holds
// exactly, and returns those primitives whole, their vertices multiplied by
// `rescale` (the export's scale over the import's). An edited solid, or one
// that no longer fits 16 bits, stays as triangles.
std::vector<KeptPrimitive> take_back_solids(ImportObject& object, const ShapeRecordView& record, uint8_t paint_job,
                                            double scale, double rescale = 1);

// The material table index an imported material maps to (match_material).
int table_material_for(const ImportMaterial& material);

// A shape record with one paint job for the object; false with a one-line
// reason naming the object and the limit when a record cannot hold it.
// Past 255 primitives its triangles are packed into fan polygons
// (shapetool/fan_packing.h); a record that fits as it is keeps them.
bool build_record(const ImportObject& object, const std::vector<ImportMaterial>& materials, double scale,
                  std::vector<uint8_t>& record, std::string& error, const std::vector<KeptPrimitive>& kept = {});

// What build_record's record would hold however far past the limits: its
// vertices once rounded and welded, and its primitives once packed. False
// when build_record fails for another reason than the limits.
struct RecordNeeds {
  size_t vertices;
  size_t primitives;
};
bool measure_record(const ImportObject& object, const std::vector<ImportMaterial>& materials, double scale,
                    const std::vector<KeptPrimitive>& kept, RecordNeeds& needs);

// A digest of what a reader made of a file: the geometry and the materials,
// so that an edit in another tool shows.
uint64_t geometry_digest(const std::vector<ImportObject>& imported, const std::vector<ImportMaterial>& materials);
// The same in two steps, so that a file of many objects digests its
// materials once: geometry_digest is geometry_digest_after(materials_digest).
uint64_t materials_digest(const std::vector<ImportMaterial>& materials);
uint64_t geometry_digest_after(uint64_t materials, const std::vector<ImportObject>& imported);
