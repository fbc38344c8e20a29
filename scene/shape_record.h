// The shape archive as stored, read through views over its bytes and
// written from plain fields; the one place that knows where each field lies.
//
// An archive is a little-endian file: at offset 4 the 16-bit entry count N,
// from offset 6 the N four-byte names, then N 32-bit data offsets counted
// from the end of the directory (6 + 8N). The first four bytes are never
// read. Each entry's data starts with one shape record: V, P and J (vertex,
// primitive and paint-job counts, one byte each), a reserved byte, V
// vertices of three 16-bit values in the order x, z, y, 8P bytes that are
// never read, and P primitive records (type, flag byte, J material bytes,
// the type's vertex index bytes).
//
// Reading copies nothing and allocates nothing: a view holds the span it
// was made over, so the bytes must outlive it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "scene/scene_store.h"

using EntryName = std::array<uint8_t, 4>;

inline constexpr int64_t kArchiveNamesStart = 6;
inline constexpr size_t kRecordHeadBytes = 4;
inline constexpr size_t kRecordVertexBytes = 6;
inline constexpr size_t kUnreadBytesPerPrimitive = 8;
// The most a shape record can hold: 255 vertices, 255 skipped 8-byte
// blocks and 255 primitives of 255 materials and 10 indices. A loader
// reading from a file reads no more than this at an entry.
inline constexpr size_t kMaxShapeRecordBytes =
    kRecordHeadBytes + kRecordVertexBytes * 255 + kUnreadBytesPerPrimitive * 255 + 255 * (2 + 255 + 10);

// Where entry data begins in an archive of `count` entries.
inline constexpr int64_t archive_data_start(int64_t count) { return kArchiveNamesStart + 8 * count; }

struct ArchiveDirectoryView {
  std::span<const uint8_t> bytes;  // the archive, or as much of its start as is held
  bool has_count = false;  // the bytes reach past the entry count
  int16_t count = 0;  // N as stored, 0 without one
};

ArchiveDirectoryView view_archive_directory(std::span<const uint8_t> archive);

// Entry i counts from 1; each is false when the bytes end before the field.
bool archive_entry_name(const ArchiveDirectoryView& directory, int i, EntryName& name);
bool archive_entry_offset(const ArchiveDirectoryView& directory, int i, int32_t& offset);
// As a file offset; the result may lie outside the file.
bool archive_entry_start(const ArchiveDirectoryView& directory, int i, int64_t& start);

// Types 4 to 10: a polygon of that many corners.
inline constexpr int kMostPolygonCorners = 10;
inline bool is_polygon(int8_t type) { return type >= 4 && type <= kMostPolygonCorners; }
// A polygon loads as the fan (c1, c2, c3), (c1, c3, c4), ...: triangle t,
// from 2 to the corner count less one, takes the corners at these places.
inline constexpr std::array<size_t, 3> fan_corner_places(size_t t) { return {0, t - 1, t}; }

// Number of vertex index bytes of a primitive record of type t; polygons
// (4 to 10) carry t, unknown types none.
inline int vertex_index_count(int8_t type) {
  switch (type) {
    case kPoint: return 1;
    case kLine: return 2;
    case kTriangle: return 3;
    case kSphere: return 2;
    case kWheel: return 6;
    default: return is_polygon(type) ? type : 0;
  }
}

struct RecordVertex {
  int16_t x;  // right
  int16_t y;  // forward
  int16_t z;  // up
};

struct RecordPrimitive {
  int8_t type = 0;
  uint8_t flags = 0;  // bit 0 two-sided; the byte shifted right by one is the layer
  std::span<const uint8_t> materials;  // one per paint job
  std::span<const uint8_t> indices;  // vertex indices from 0, as stored
};

struct ShapeRecordView {
  std::span<const uint8_t> bytes;  // from the record's first byte to the end of what is held
  // The counts as far as the bytes reach, 0 past their end.
  uint8_t declared_vertices = 0;  // V
  uint8_t declared_primitives = 0;  // P
  uint8_t paint_jobs = 0;  // J
  uint8_t reserved = 0;
  int vertices_held = 0;  // whole vertices inside the bytes, at most V
  int primitives_held = 0;  // whole primitive records inside the bytes, at most P
  bool complete = false;  // the whole record lies inside the bytes
  size_t length = 0;  // bytes the record spans when complete
};

ShapeRecordView view_shape_record(std::span<const uint8_t> bytes);
// The record whose data begins at `start` of the bytes; one that holds
// nothing when `start` lies outside them.
ShapeRecordView view_shape_record_at(std::span<const uint8_t> bytes, int64_t start);

// Vertex k (from 0) of the held ones.
inline RecordVertex record_vertex(const ShapeRecordView& record, int k) {
  const uint8_t* p = record.bytes.data() + kRecordHeadBytes + kRecordVertexBytes * static_cast<size_t>(k);
  return RecordVertex{static_cast<int16_t>(get_u16(p)), static_cast<int16_t>(get_u16(p + 4)),
                      static_cast<int16_t>(get_u16(p + 2))};
}

// The 8P bytes behind the vertices, as far as they are held.
std::span<const uint8_t> record_unread_block(const ShapeRecordView& record);

// Walks the held primitive records in file order:
//   for (PrimitiveCursor c = first_primitive(r); next_primitive(c, p);) ...
struct PrimitiveCursor {
  ByteReader in;
  int left;
  uint8_t paint_jobs;
};
PrimitiveCursor first_primitive(const ShapeRecordView& record);
// Inline: the loaders walk every primitive through it.
inline bool next_primitive(PrimitiveCursor& cursor, RecordPrimitive& primitive) {
  if (cursor.left <= 0) return false;
  ByteReader in = cursor.in;
  const int8_t type = read_i8(in);
  const uint8_t flags = read_u8(in);
  const size_t material_bytes = cursor.paint_jobs;
  const size_t index_bytes = static_cast<size_t>(vertex_index_count(type));
  if (!need_bytes(in, material_bytes + index_bytes)) {
    cursor.left = 0;
    return false;
  }
  primitive.type = type;
  primitive.flags = flags;
  primitive.materials = std::span<const uint8_t>(in.data + in.pos, material_bytes);
  primitive.indices = std::span<const uint8_t>(in.data + in.pos + material_bytes, index_bytes);
  in.pos += material_bytes + index_bytes;
  cursor.in = in;
  --cursor.left;
  return true;
}

// True when every vertex index of the primitive lies below V.
bool indices_within(const RecordPrimitive& primitive, int declared_vertices);

// A record to write, as given and without checks, so that odd and broken
// records can be made too: V and P are the sizes of the lists, narrowed to
// a byte; the unread block takes `unread` and is filled up with
// `unread_fill` to 8P bytes.
struct ShapeRecordFields {
  uint8_t paint_jobs = 0;
  std::span<const RecordVertex> vertices = {};
  std::span<const RecordPrimitive> primitives = {};
  uint8_t reserved = 0;
  std::span<const uint8_t> unread = {};
  uint8_t unread_fill = 0;
};

void append_shape_record(std::vector<uint8_t>& out, const ShapeRecordFields& record);

// The first four bytes of the text, padded with NUL.
EntryName entry_name_from(std::string_view text);

struct ArchiveEntryData {
  EntryName name;
  std::span<const uint8_t> data;
};

// A whole archive; the entries' data follow the directory in entry order.
std::vector<uint8_t> archive_bytes(const std::array<uint8_t, 4>& header, std::span<const ArchiveEntryData> entries);
