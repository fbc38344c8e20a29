/*
 * Turns binary shape records into shape, vertex and primitive entries of the scene store. An
 * archive's directory holds a count, 4-byte names and then 4-byte offsets leading to the records.
 * Loading a car finds the "car1" entry, locates and measures its record, checks the free room and
 * only then writes, so a refused record leaves the store unchanged. The variants taking a file
 * name fetch just the directory and that one record.
 */
#include "scene/shape_loader.h"

#include <algorithm>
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

bool is_polygon(int8_t type) { return type >= 4 && type <= 10; }

// Measuring and loading both rely on this count to stay in step with the file. An unlisted type
// gives 0, yet its record still takes one primitive entry.
int vertex_index_count(int8_t type) {
  switch (type) {
    case kPoint: return 1;
    case kLine: return 2;
    case kTriangle: return 3;
    case kSphere: return 2;
    case kWheel: return 6;
    default: return is_polygon(type) ? type : 0;
  }
}

// Gives the place, from 1, of the wanted paint job among a primitive's material bytes, or 0 for
// none. With 3 paint jobs, 5 is too high and becomes 1, while 200 is negative as a signed byte,
// passes that test and ends as 0.
int material_position(uint8_t paint_job, uint8_t paint_jobs) {
  int8_t p = static_cast<int8_t>(paint_job);
  if (p > paint_jobs) p = 1;
  const int position = static_cast<uint8_t>(p);
  return position >= 1 && position <= paint_jobs ? position : 0;
}

// Entry i counts from 1. With 2 entries, the second offset lies 12 bytes past the start of the
// names and the data area 16 bytes past it. The stored offset is signed, so start may fall outside
// the archive and the caller must check it.
bool archive_entry_start(const ByteReader& archive, int16_t count, int i, int64_t& start) {
  ByteReader in = archive;
  in.failed = false;
  const int64_t offsets = kArchiveNamesStart + 4 * int64_t{count};
  if (!seek_to(in, offsets + 4 * int64_t{i - 1})) return false;
  const int32_t offset = read_i32(in);
  if (in.failed) return false;
  start = kArchiveNamesStart + 8 * int64_t{count} + offset;
  return true;
}

// Works on a copy of the reader, so the caller's position stays at the start of the record.
ShapeRecordSize measure_shape_record(const ByteReader& at) {
  ByteReader in = at;
  ShapeRecordSize size{false, 0, 0};
  const uint8_t v = read_u8(in);
  const uint8_t p = read_u8(in);
  const uint8_t j = read_u8(in);
  skip_bytes(in, 1);
  skip_bytes(in, 6 * size_t{v});
  skip_bytes(in, 8 * size_t{p});
  int32_t stored = 0;
  for (int k = 0; k < p && !in.failed; ++k) {
    const int8_t type = read_i8(in);
    skip_bytes(in, 1 + size_t{j} + static_cast<size_t>(vertex_index_count(type)));
    // A polygon of n corners is stored as n - 2 triangles, so type 6 needs four entries.
    stored += is_polygon(type) ? type - 2 : 1;
  }
  if (in.failed) return size;
  size.complete = true;
  size.vertices = v;
  size.primitives = stored;
  return size;
}

LoadStatus read_shape_record(ByteReader& in, uint8_t paint_job) {
  // Measured first, so that nothing is written for a record that is cut
  // short or would not fit.
  const ShapeRecordSize size = measure_shape_record(in);
  if (in.failed || !size.complete) return LoadStatus::truncated;
  if (!shape_fits(size.vertices, size.primitives)) return LoadStatus::store_full;

  const uint8_t v = read_u8(in);
  const uint8_t p = read_u8(in);
  const uint8_t j = read_u8(in);
  skip_bytes(in, 1);
  const int position = material_position(paint_job, j);

  ShapeEntry& shape = shapes[++shape_count];
  shape.num_vertices = v;
  shape.num_primitives = p;
  shape.first_vertex = vertex_count + 1;
  shape.first_primitive = primitive_count + 1;

  double highest = kHighestStart;
  double lowest = kLowestStart;
  for (int k = 0; k < v; ++k) {
    ShapeVertex& vertex = shape_vertices[++vertex_count];
    vertex.x = read_i16(in) / kFileUnitsPerUnit;
    // The file's second value becomes z, the height, and its third becomes y.
    vertex.z = read_i16(in) / kFileUnitsPerUnit;
    vertex.y = read_i16(in) / kFileUnitsPerUnit;
    if (vertex.z > highest) highest = vertex.z;
    if (vertex.z < lowest) lowest = vertex.z;
  }
  // Vertices between 12.0 and 14.0 give 12.0 here, not 13.0, because lowest is still 10.0.
  shape.centre_height = (lowest + highest) / 2;

  skip_bytes(in, 8 * size_t{p});
  for (int k = 0; k < p; ++k) {
    const int8_t type = read_i8(in);
    const uint8_t flags = read_u8(in);
    // Every field is written, so a record never keeps what an earlier load
    // left in its slot.
    Primitive record{};
    record.type = type;
    // Every paint job's byte must be read to reach the vertex indices; position 0 matches none and
    // leaves material 0.
    for (int m = 1; m <= j; ++m) {
      const uint8_t material = read_u8(in);
      if (m == position) record.front_material = material;
    }
    record.back_material = (flags & 1) != 0 ? record.front_material : int16_t{-1};
    // The bits above bit 0 are a signed layer: flags 5 give a back face and layer 2, flags 254 one
    // side and layer -1.
    record.layer = static_cast<int8_t>(static_cast<int8_t>(flags) >> 1);

    if (is_polygon(type)) {
      // A fan around the first corner: (c1, c2, c3), (c1, c3, c4), ...
      const int32_t a = read_u8(in);
      int32_t b = read_u8(in);
      record.type = kTriangle;
      for (int t = 1; t <= type - 2; ++t) {
        const int32_t c = read_u8(in);
        record.vertex[0] = a + 1;
        record.vertex[1] = b + 1;
        record.vertex[2] = c + 1;
        primitives[++primitive_count] = record;
        b = c;
      }
      // The polygon already counts once in p, so type 6, which makes four triangles, adds 3.
      shape.num_primitives = static_cast<int16_t>(shape.num_primitives + (type - 3));
    } else {
      const int n = vertex_index_count(type);
      for (int i = 0; i < n; ++i) record.vertex[i] = read_u8(in) + 1;
      primitives[++primitive_count] = record;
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
  // This is 5.0, the same as a record without vertices gets.
  shape.centre_height = (kLowestStart + kHighestStart) / 2;
  return true;
}

// The first read gives the entry count and so the directory's length; the second fetches it all
// from byte 0, so archive positions still hold. A negative count is taken as no entries, and a
// short file leaves bytes shorter than asked.
void read_archive_directory(const InputFile& file, std::vector<uint8_t>& bytes) {
  uint8_t head[kArchiveNamesStart] = {};
  const size_t got = read_input(file, 0, head, sizeof head);
  ByteReader in = byte_reader(std::span<const uint8_t>(head, got));
  seek_to(in, 4);
  const int16_t count = read_i16(in);
  const size_t size = static_cast<size_t>(kArchiveNamesStart) + (count > 0 ? 8 * static_cast<size_t>(count) : 0);
  bytes.resize(size);
  bytes.resize(read_input(file, 0, bytes.data(), size));
}

bool read_archive_entry(const InputFile& file, int64_t start, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (start < 0 || start > file.size) return false;
  bytes.resize(static_cast<size_t>(std::min<int64_t>(kMaxShapeRecordBytes, file.size - start)));
  bytes.resize(read_input(file, start, bytes.data(), bytes.size()));
  return true;
}

namespace {

// Where the "car1" entry's data begins, from the archive's directory.
LoadStatus find_car_entry(std::span<const uint8_t> directory, int64_t& start) {
  ByteReader in = byte_reader(directory);
  seek_to(in, 4);
  const int16_t count = read_i16(in);
  int entry = 0;
  for (int i = 1; i <= count && !in.failed; ++i) {
    // A failure here marks the reader, which tells a directory cut short from one without the
    // name.
    if (!need_bytes(in, 4)) break;
    const bool match = std::memcmp(in.data + in.pos, kCarEntryName, 4) == 0;
    in.pos += 4;
    if (match) {
      entry = i;
      break;
    }
  }
  if (in.failed) return LoadStatus::truncated;
  if (entry == 0) return LoadStatus::no_car_entry;
  if (!archive_entry_start(in, count, entry, start)) return LoadStatus::truncated;
  return LoadStatus::ok;
}

}  // namespace

LoadStatus load_car_shape_from_bytes(std::span<const uint8_t> archive, uint8_t paint_job) {
  int64_t start = 0;
  const LoadStatus found = find_car_entry(archive, start);
  if (found != LoadStatus::ok) return found;
  ByteReader in = byte_reader(archive);
  if (!seek_to(in, start)) return LoadStatus::truncated;
  return read_shape_record(in, paint_job);
}

int car_paint_job_count(std::span<const uint8_t> archive) {
  int64_t start = 0;
  if (find_car_entry(archive, start) != LoadStatus::ok) return 0;
  ByteReader in = byte_reader(archive);
  seek_to(in, start);
  // The paint job count is the record's third byte. After a failed seek the reads deliver 0, the
  // same answer as for a missing entry.
  skip_bytes(in, 2);
  return read_u8(in);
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
  // The record replaces the directory in bytes, so start must be found first; the record then
  // begins at byte 0.
  if (status == LoadStatus::ok && !read_archive_entry(file, start, bytes)) status = LoadStatus::truncated;
  return status;
}

}  // namespace

LoadStatus load_car_shape(const std::string& file_name, uint8_t paint_job) {
  std::vector<uint8_t> bytes;
  const LoadStatus status = read_car_record(file_name, bytes);
  if (status != LoadStatus::ok) return status;
  ByteReader in = byte_reader(bytes);
  return read_shape_record(in, paint_job);
}

int car_paint_job_count(const std::string& file_name) {
  std::vector<uint8_t> bytes;
  if (read_car_record(file_name, bytes) != LoadStatus::ok) return 0;
  ByteReader in = byte_reader(bytes);
  skip_bytes(in, 2);
  return read_u8(in);
}
