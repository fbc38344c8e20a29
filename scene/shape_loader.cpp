/*
 * Loads the "car1" shape of an archive into the scene store, scaling its vertices and splitting
 * its polygons into triangles. From a file, the directory is read first, the entry is looked up in
 * it, and then the same buffer is refilled with that entry's record; an archive in memory is
 * viewed in place. Both ways end in load_shape_record, which checks completeness and room before
 * it raises a counter. The views point into the caller's bytes, which therefore have to live until
 * the load returns.
 */
#include "scene/shape_loader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/input_file.h"
#include "scene/scene_store.h"

const char* load_status_text(LoadStatus status) {
  switch (status) {
    case LoadStatus::ok: return "loaded";
    case LoadStatus::cannot_open: return "cannot open file";
    case LoadStatus::no_car_entry: return "no entry named \"car1\"";
    case LoadStatus::truncated: return "file ends inside the shape data";
    case LoadStatus::store_full: return "shape does not fit the scene store";
  }
  return "unknown";
}

namespace {

// The starting values are part of the format's behaviour: a shape lying
// wholly above 10.0 or wholly below 0.0 keeps one of them.
constexpr double kHighestStart = 0.0;
constexpr double kLowestStart = 10.0;

}  // namespace

// With 3 paint jobs, 5 is beyond them but 200 is not: as a signed byte it is -56, which
// material_position turns into no material instead of paint job 1.
bool paint_job_beyond(uint8_t paint_job, int paint_jobs) {
  return paint_jobs > 0 && static_cast<int8_t>(paint_job) > paint_jobs;
}

int material_position(uint8_t paint_job, uint8_t paint_jobs) {
  int8_t p = static_cast<int8_t>(paint_job);
  // With 3 paint jobs, 2 stays 2, 5 becomes 1 and 0 gives 0. 200 is -56 here, so it passes this
  // test, turns back into 200 below and gives 0; with 220 paint jobs it would select position 200.
  if (p > paint_jobs) p = 1;
  const int position = static_cast<uint8_t>(p);
  return position >= 1 && position <= paint_jobs ? position : 0;
}

int32_t loaded_primitive_count(const ShapeRecordView& record) {
  int32_t loaded = 0;
  RecordPrimitive p;
  // A type 6 polygon counts as 4 triangles. Unknown types count as 1, because load_shape_record
  // stores them too; the two must agree, or the room checked is not the room used.
  for (PrimitiveCursor c = first_primitive(record); next_primitive(c, p);) loaded += is_polygon(p.type) ? p.type - 2 : 1;
  return loaded;
}

LoadStatus load_shape_record(const ShapeRecordView& record, uint8_t paint_job) {
  // Measured first, so that nothing is written for a record that is cut
  // short or would not fit.
  if (!record.complete) return LoadStatus::truncated;
  const int32_t loaded = loaded_primitive_count(record);
  if (!shape_fits(record.declared_vertices, loaded)) return LoadStatus::store_full;
  const int position = material_position(paint_job, record.paint_jobs);

  ShapeEntry& shape = shapes[++shape_count];
  shape.num_vertices = record.declared_vertices;
  // The cast loses nothing: 255 primitives of at most 8 triangles each make 2040.
  shape.num_primitives = static_cast<int16_t>(loaded);
  // Both first indices are taken before the loops below raise the counters.
  shape.first_vertex = vertex_count + 1;
  shape.first_primitive = primitive_count + 1;

  double highest = kHighestStart;
  double lowest = kLowestStart;
  for (int k = 0; k < record.declared_vertices; ++k) {
    const RecordVertex stored = record_vertex(record, k);
    ShapeVertex& vertex = shape_vertices[++vertex_count];
    vertex.x = stored.x / kFileUnitsPerUnit;
    vertex.y = stored.y / kFileUnitsPerUnit;
    vertex.z = stored.z / kFileUnitsPerUnit;
    if (vertex.z > highest) highest = vertex.z;
    if (vertex.z < lowest) lowest = vertex.z;
  }
  // With z from 12 to 14, lowest keeps its start of 10 and the result is (10 + 14) / 2 = 12, not
  // 13.
  shape.centre_height = (lowest + highest) / 2;

  RecordPrimitive p;
  for (PrimitiveCursor c = first_primitive(record); next_primitive(c, p);) {
    // Every field is written, so a record never keeps what an earlier load
    // left in its slot.
    Primitive out{};
    out.type = p.type;
    // Position 0 leaves the front material at 0, and a two-sided primitive then gets 0 on its back
    // as well.
    if (position != 0) out.front_material = p.materials[static_cast<size_t>(position - 1)];
    out.back_material = (p.flags & 1) != 0 ? out.front_material : int16_t{-1};
    // The shift keeps the sign, so layers run from -64 to 63: flags 0x07 give layer 3, and 0xFE
    // gives -1.
    out.layer = static_cast<int8_t>(static_cast<int8_t>(p.flags) >> 1);

    if (is_polygon(p.type)) {
      out.type = kTriangle;
      // Five corners give the places (0, 1, 2), (0, 2, 3) and (0, 3, 4). The 1 is added because
      // stored indices count from 0 and the store's from 1; they are not checked against the
      // vertex count.
      for (size_t t = 2; t < p.indices.size(); ++t) {
        const std::array<size_t, 3> c = fan_corner_places(t);
        for (size_t k = 0; k < 3; ++k) out.vertex[k] = p.indices[c[k]] + 1;
        primitives[++primitive_count] = out;
      }
    } else {
      // A wheel's 6 indices are the most that get here and just fill out.vertex. Places a type
      // does not use stay 0.
      for (size_t i = 0; i < p.indices.size(); ++i) out.vertex[i] = p.indices[i] + 1;
      primitives[++primitive_count] = out;
    }
  }
  return LoadStatus::ok;
}

bool append_empty_shape() {
  if (!shape_fits(0, 0)) return false;
  ShapeEntry& shape = shapes[++shape_count];
  shape.first_vertex = vertex_count + 1;
  shape.num_vertices = 0;
  shape.first_primitive = primitive_count + 1;
  shape.num_primitives = 0;
  // This gives 5, the height load_shape_record also computes when there are no vertices to move
  // the starting values.
  shape.centre_height = (kLowestStart + kHighestStart) / 2;
  return true;
}

void read_archive_directory(const InputFile& file, std::vector<uint8_t>& bytes) {
  uint8_t head[kArchiveNamesStart] = {};
  const size_t got = read_input(file, 0, head, sizeof head);
  const int16_t count = view_archive_directory(std::span<const uint8_t>(head, got)).count;
  // A negative count is taken as 0, leaving just the 6 head bytes. The largest, 32767, asks for
  // 262142 bytes, and the resize after the read cuts the buffer to what arrived.
  const size_t size = static_cast<size_t>(archive_data_start(count > 0 ? count : 0));
  bytes.resize(size);
  bytes.resize(read_input(file, 0, bytes.data(), size));
}

bool read_archive_entry(const InputFile& file, int64_t start, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // A start equal to the file size is accepted and gives an empty buffer, which the record view
  // then reports as incomplete.
  if (start < 0 || start > file.size) return false;
  bytes.resize(static_cast<size_t>(std::min<int64_t>(kMaxShapeRecordBytes, file.size - start)));
  bytes.resize(read_input(file, start, bytes.data(), bytes.size()));
  return true;
}

namespace {

// Where the "car1" entry's data begins, from the archive's directory.
LoadStatus find_car_entry(std::span<const uint8_t> bytes, int64_t& start) {
  const ArchiveDirectoryView directory = view_archive_directory(bytes);
  if (!directory.has_count) return LoadStatus::truncated;
  for (int i = 1; i <= directory.count; ++i) {
    EntryName name{};
    if (!archive_entry_name(directory, i, name)) return LoadStatus::truncated;
    // All four bytes must match, case included, and the first match wins even if a later entry has
    // the same name.
    if (std::memcmp(name.data(), kCarEntryName, name.size()) != 0) continue;
    return archive_entry_start(directory, i, start) ? LoadStatus::ok : LoadStatus::truncated;
  }
  return LoadStatus::no_car_entry;
}

}  // namespace

LoadStatus load_car_shape_from_bytes(std::span<const uint8_t> archive, uint8_t paint_job) {
  int64_t start = 0;
  const LoadStatus found = find_car_entry(archive, start);
  if (found != LoadStatus::ok) return found;
  return load_shape_record(view_shape_record_at(archive, start), paint_job);
}

int car_paint_job_count(std::span<const uint8_t> archive) {
  int64_t start = 0;
  if (find_car_entry(archive, start) != LoadStatus::ok) return 0;
  return view_shape_record_at(archive, start).paint_jobs;
}

namespace {

// The "car1" record of an archive file, read as its directory and then that
// one record.
LoadStatus read_car_record(const std::string& file_name, std::vector<uint8_t>& bytes) {
  InputFile file;
  if (!open_input(file_name, file)) return LoadStatus::cannot_open;
  read_archive_directory(file, bytes);
  int64_t start = 0;
  LoadStatus status = find_car_entry(bytes, start);
  // This overwrites the directory in `bytes`, so `start` has to be worked out before it.
  if (status == LoadStatus::ok && !read_archive_entry(file, start, bytes)) status = LoadStatus::truncated;
  return status;
}

}  // namespace

LoadStatus load_car_shape(const std::string& file_name, uint8_t paint_job) {
  std::vector<uint8_t> bytes;
  const LoadStatus status = read_car_record(file_name, bytes);
  if (status != LoadStatus::ok) return status;
  return load_shape_record(view_shape_record(bytes), paint_job);
}

int car_paint_job_count(const std::string& file_name) {
  std::vector<uint8_t> bytes;
  if (read_car_record(file_name, bytes) != LoadStatus::ok) return 0;
  // The count comes from the record's head, so a record cut short after it still reports its paint
  // jobs.
  return view_shape_record(bytes).paint_jobs;
}
