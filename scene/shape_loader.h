// Shape resource archives and the car shape loader.
//
// An archive is a little-endian file: at offset 4 the 16-bit entry count N,
// from offset 6 the N four-byte names, then N 32-bit data offsets counted
// from the end of the directory (6 + 8N). Each entry's data starts with one
// shape record: V, P and J (vertex, primitive and paint-job counts, one byte
// each), a reserved byte, V vertices of three 16-bit values in the order x,
// z, y, 8P bytes that are never read, and P primitive records (type, flag
// byte, J material bytes, the type's vertex index bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"

enum class LoadStatus : uint8_t {
  ok,
  cannot_open,
  no_car_entry,
  truncated,
  store_full,
};

// A short text for the status, for messages.
const char* load_status_text(LoadStatus status);

inline constexpr char kCarEntryName[4] = {'c', 'a', 'r', '1'};
inline constexpr int64_t kArchiveNamesStart = 6;
inline constexpr double kFileUnitsPerUnit = 512.0;
// The most a shape record can hold: 255 vertices, 255 skipped 8-byte
// blocks and 255 primitives of 255 materials and 10 indices. A loader
// reading from a file reads no more than this at an entry.
inline constexpr size_t kMaxShapeRecordBytes = 4 + 6 * 255 + 8 * 255 + 255 * (2 + 255 + 10);

struct InputFile;

// Appends the archive's "car1" entry as the next shape. Anything but ok
// leaves the scene store as it was.
LoadStatus load_car_shape(const std::string& file_name, uint8_t paint_job);
// The same over an archive already in memory.
LoadStatus load_car_shape_from_bytes(std::span<const uint8_t> archive, uint8_t paint_job);

// J, the paint jobs of the archive's "car1" shape; 0 without one.
int car_paint_job_count(std::span<const uint8_t> archive);
// The same from an archive file, read as load_car_shape reads it.
int car_paint_job_count(const std::string& file_name);

// Where the data of entry i (counted from 1) of an archive with `count`
// entries begins, as a file offset; false when the directory ends before
// the entry's offset. The result may lie outside the file.
bool archive_entry_start(const ByteReader& in, int16_t count, int i, int64_t& start);

// An archive file is read as its directory (the first 6 + 8N bytes, or
// fewer when the file ends sooner), then one entry's record at a time; a
// file's claimed size never sets how much is held.
void read_archive_directory(const InputFile& file, std::vector<uint8_t>& bytes);
// The bytes of the record an entry's data begins with, at most
// kMaxShapeRecordBytes; false when the start lies outside the file.
bool read_archive_entry(const InputFile& file, int64_t start, std::vector<uint8_t>& bytes);

// Types 4 to 10: a polygon of that many corners, loaded as a fan of
// triangles.
bool is_polygon(int8_t type);

// Number of vertex index bytes of a primitive record of type t; polygons
// (4 to 10) carry t, unknown types none.
int vertex_index_count(int8_t type);

// The position (1 to J) of the material byte a paint job selects, 0 when
// there is none: the paint job reads as signed, a value above J selects 1,
// and the result is then taken as unsigned.
int material_position(uint8_t paint_job, uint8_t paint_jobs);

struct ShapeRecordSize {
  bool complete;  // the whole record lies inside the bytes
  int32_t vertices;  // V
  int32_t primitives;  // as stored, polygons split into triangles
};

// Measures the shape record at the reader's position; the reader is not moved.
ShapeRecordSize measure_shape_record(const ByteReader& in);

// Reads the shape record at the reader's position and appends it as the
// next shape; on ok the reader stands just behind the record. A record cut
// short (truncated) or too large for the store (store_full) appends nothing
// and leaves the reader where it was.
LoadStatus read_shape_record(ByteReader& in, uint8_t paint_job);

// Appends the shape a record with no vertices and no primitives makes;
// false (and nothing appended) when the shape table is full.
bool append_empty_shape();
