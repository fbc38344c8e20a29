/*
 * Turns archives into runs of shapes in the scene store and copies single shapes with changes.
 * Both library loaders go through load_entries and differ in how a record is found: in an archive
 * held in memory, or read from the file entry by entry. A clone copies one of the source's two
 * ranges, vertices or primitives, and shares the other, so a later change to the shared range
 * shows in both shapes.
 */
#include "track/shape_library.h"

#include <algorithm>
#include <vector>

#include "platform/input_file.h"
#include "base/capacity_text.h"
#include "scene/scene_store.h"
#include "scene/shape_loader.h"

namespace {

// Which capacity a record would pass.
const char* limit_reached(const ShapeRecordView& record) {
  // Called once the store has refused a record: shapes and vertices are tested, and primitives are
  // what is left. The vertex sum is made in 64 bits so that a large declared count does not
  // overflow it.
  if (shape_count >= kMaxShapes) return capacity_text<kMaxShapes, "shapes">();
  if (vertex_count + int64_t{record.declared_vertices} > kMaxShapeVertices)
    return capacity_text<kMaxShapeVertices, "vertices">();
  return capacity_text<kMaxPrimitives, "primitives">();
}

bool recolours(int16_t material) { return material >= 19 && material <= 21; }

// Loads the entries whose records `record_at` finds: it gives the record
// whose data begins at a file offset, one that holds nothing when the
// offset lies outside the archive.
template <typename RecordAt>
LibraryLoad load_entries(std::span<const uint8_t> bytes, int8_t paint_job, RecordAt record_at) {
  LibraryLoad load{true, 0, 0, nullptr};
  const ArchiveDirectoryView directory = view_archive_directory(bytes);
  if (!directory.has_count || directory.count <= 0) return load;
  const int loaded = std::min<int>(directory.count, kMaxLibraryEntries);
  for (int i = 1; i <= loaded; ++i) {
    int64_t start = 0;
    // Starts empty for each entry, so an entry without a start cannot repeat the record before it.
    ShapeRecordView record;
    if (archive_entry_start(directory, i, start)) record = record_at(start);
    const LoadStatus status = load_shape_record(record, static_cast<uint8_t>(paint_job));
    if (status == LoadStatus::store_full) {
      load.limit = limit_reached(record);
      return load;
    }
    if (status != LoadStatus::ok) {
      if (!append_empty_shape()) {
        load.limit = capacity_text<kMaxShapes, "shapes">();
        return load;
      }
      ++load.empty_entries;
    }
    ++load.entries;
  }
  // Reached only when the first 100 entries are in, so a store that filled up earlier reports its
  // own limit.
  if (directory.count > kMaxLibraryEntries) load.limit = capacity_text<kMaxLibraryEntries, "entries">();
  return load;
}

}  // namespace

LibraryLoad load_shape_library_from_bytes(std::span<const uint8_t> archive, int8_t paint_job) {
  return load_entries(archive, paint_job, [archive](int64_t start) { return view_shape_record_at(archive, start); });
}

LibraryLoad load_shape_library(const std::string& file_name, int8_t paint_job) {
  InputFile file;
  if (!open_input(file_name, file)) return LibraryLoad{false, 0, 0, nullptr};
  std::vector<uint8_t> directory;
  read_archive_directory(file, directory);
  // Declared outside the lambda because load_shape_record uses the returned view after the lambda
  // ends. The next entry overwrites it.
  std::vector<uint8_t> bytes;
  return load_entries(directory, paint_job, [&](int64_t start) {
    return read_archive_entry(file, start, bytes) ? view_shape_record(bytes) : ShapeRecordView{};
  });
}

bool clone_shape_sheared(int16_t source) {
  if (!shape_exists(source)) return false;
  const ShapeEntry s = shapes[source];
  if (!shape_fits(s.num_vertices, 0)) return false;
  ShapeEntry& n = shapes[++shape_count];
  n.first_vertex = vertex_count + 1;
  n.num_vertices = s.num_vertices;
  n.first_primitive = s.first_primitive;
  n.num_primitives = s.num_primitives;
  n.centre_height = s.centre_height;
  vertex_count += s.num_vertices;
  for (int32_t k = 0; k < s.num_vertices; ++k) {
    ShapeVertex v = shape_vertices[s.first_vertex + k];
    // z stays the same at y = 1, rises by about 0.44 at y = 0 and by about 0.88 at y = -1.
    v.z = (v.z - kShear * v.y) + kShear;
    shape_vertices[n.first_vertex + k] = v;
  }
  return true;
}

bool clone_shape_recoloured(int16_t source, int16_t offset) {
  if (!shape_exists(source)) return false;
  const ShapeEntry s = shapes[source];
  if (!shape_fits(0, s.num_primitives)) return false;
  ShapeEntry& n = shapes[++shape_count];
  n.first_vertex = s.first_vertex;
  n.num_vertices = s.num_vertices;
  n.first_primitive = primitive_count + 1;
  n.num_primitives = s.num_primitives;
  primitive_count += s.num_primitives;
  for (int32_t k = 0; k < s.num_primitives; ++k) {
    // Works on a copy, so the source keeps its materials. With an offset of 5, material 19 becomes
    // 24 and 18 stays, front and back each tested on its own.
    Primitive p = primitives[s.first_primitive + k];
    // Wider sums narrowed back: the 16-bit fields wrap as they are stored.
    if (recolours(p.front_material)) p.front_material = static_cast<int16_t>(p.front_material + offset);
    if (recolours(p.back_material)) p.back_material = static_cast<int16_t>(p.back_material + offset);
    primitives[n.first_primitive + k] = p;
  }
  return true;
}
