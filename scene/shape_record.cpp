/*
 * Reads shape archives through bounds-checked views and writes them back from plain fields. A
 * lookup goes from the directory view to an entry's start, then to a record view and a cursor over
 * its primitives. Primitive records vary in length, so view_shape_record walks them once to learn
 * how many are whole and where the record ends; later walks rely on that count. Readers remember a
 * failure, which lets several reads share one check. The writing half lays out the same fields
 * without checking that they agree.
 */
#include "scene/shape_record.h"

#include <algorithm>


namespace {

constexpr int64_t kEntryCountAt = 4;

}  // namespace

ArchiveDirectoryView view_archive_directory(std::span<const uint8_t> archive) {
  ArchiveDirectoryView directory;
  directory.bytes = archive;
  ByteReader in = byte_reader(archive);
  seek_to(in, kEntryCountAt);
  directory.count = read_i16(in);
  directory.has_count = !in.failed;
  return directory;
}

namespace {

// A reader at a field of the directory, failed when the field does not fit.
ByteReader directory_field(const ArchiveDirectoryView& directory, int64_t offset, size_t size) {
  ByteReader in = byte_reader(directory.bytes);
  if (seek_to(in, offset)) need_bytes(in, size);
  return in;
}

}  // namespace

bool archive_entry_name(const ArchiveDirectoryView& directory, int i, EntryName& name) {
  ByteReader in = directory_field(directory, kArchiveNamesStart + 4 * int64_t{i - 1}, name.size());
  // Entry 0 would point at offset 2, inside the archive but before the names, so the bounds check
  // alone would not stop it. An i above the count is not refused here and can read offset bytes as
  // a name; callers stay within the count.
  if (i < 1 || in.failed) return false;
  std::copy_n(in.data + in.pos, name.size(), name.begin());
  return true;
}

bool archive_entry_offset(const ArchiveDirectoryView& directory, int i, int32_t& offset) {
  // The offsets follow all N names: with N = 3 they begin at 18, and entry 2's lies at 22.
  const int64_t offsets = kArchiveNamesStart + 4 * int64_t{directory.count};
  ByteReader in = directory_field(directory, offsets + 4 * int64_t{i - 1}, 4);
  if (i < 1 || in.failed) return false;
  offset = read_i32(in);
  return true;
}

bool archive_entry_start(const ArchiveDirectoryView& directory, int i, int64_t& start) {
  int32_t offset = 0;
  if (!archive_entry_offset(directory, i, offset)) return false;
  // With 3 entries the data starts at 30, so an offset of 100 gives 130. The offset is signed and
  // may point back before the data.
  start = archive_data_start(directory.count) + offset;
  return true;
}

namespace {

// A reader at the first primitive record, failed when the bytes end before it.
ByteReader primitives_reader(const ShapeRecordView& record) {
  ByteReader in = byte_reader(record.bytes);
  // With 2 vertices and 1 primitive, the first primitive record lies at 4 + 12 + 8 = 24.
  skip_bytes(in, kRecordHeadBytes);
  skip_bytes(in, kRecordVertexBytes * record.declared_vertices);
  skip_bytes(in, kUnreadBytesPerPrimitive * record.declared_primitives);
  return in;
}

}  // namespace

ShapeRecordView view_shape_record(std::span<const uint8_t> bytes) {
  ShapeRecordView record;
  record.bytes = bytes;
  ByteReader in = byte_reader(bytes);
  record.declared_vertices = read_u8(in);
  record.declared_primitives = read_u8(in);
  record.paint_jobs = read_u8(in);
  record.reserved = read_u8(in);
  if (in.failed) return record;
  // Only whole vertices count: 20 bytes left hold 3 of them, even when 5 are declared.
  record.vertices_held = static_cast<int>(std::min<size_t>(record.declared_vertices, bytes_left(in) / kRecordVertexBytes));
  PrimitiveCursor cursor{primitives_reader(record), record.declared_primitives, record.paint_jobs};
  RecordPrimitive primitive;
  while (next_primitive(cursor, primitive)) ++record.primitives_held;
  // With no primitives declared the walk ends at once, and only the failed flag shows that the
  // bytes stopped before the end of the skipped blocks.
  if (cursor.in.failed || record.primitives_held < record.declared_primitives) return record;
  record.complete = true;
  // next_primitive moves the cursor only past whole records, so its position is now the end of the
  // last one.
  record.length = cursor.in.pos;
  return record;
}

ShapeRecordView view_shape_record_at(std::span<const uint8_t> bytes, int64_t start) {
  // The sign is tested first, because a negative start would turn into a huge unsigned number in
  // the cast.
  if (start < 0 || static_cast<uint64_t>(start) > bytes.size()) return ShapeRecordView{};
  return view_shape_record(bytes.subspan(static_cast<size_t>(start)));
}

std::span<const uint8_t> record_unread_block(const ShapeRecordView& record) {
  const size_t start = kRecordHeadBytes + kRecordVertexBytes * record.declared_vertices;
  if (record.bytes.size() < kRecordHeadBytes || start > record.bytes.size()) return {};
  const size_t size = std::min(kUnreadBytesPerPrimitive * record.declared_primitives, record.bytes.size() - start);
  return record.bytes.subspan(start, size);
}

PrimitiveCursor first_primitive(const ShapeRecordView& record) {
  // The walk is limited to the primitives held, not those declared, so a cut record yields its
  // whole ones and stops.
  return PrimitiveCursor{primitives_reader(record), record.primitives_held, record.paint_jobs};
}

bool indices_within(const RecordPrimitive& primitive, int declared_vertices) {
  return std::all_of(primitive.indices.begin(), primitive.indices.end(),
                     [&](uint8_t i) { return i < declared_vertices; });
}

void append_shape_record(std::vector<uint8_t>& out, const ShapeRecordFields& record) {
  // A list of 300 vertices is declared as 44, yet all 300 are written below.
  append_u8(out, static_cast<uint8_t>(record.vertices.size()));
  append_u8(out, static_cast<uint8_t>(record.primitives.size()));
  append_u8(out, record.paint_jobs);
  append_u8(out, record.reserved);
  // Height is written before y, the order in which record_vertex reads the values back.
  for (const RecordVertex& v : record.vertices)
    for (const int16_t value : {v.x, v.z, v.y}) append_u16(out, static_cast<uint16_t>(value));
  const size_t block = kUnreadBytesPerPrimitive * record.primitives.size();
  // For 2 primitives the block is 16 bytes: 10 given bytes are followed by 6 of fill, and anything
  // given past 16 is dropped.
  const size_t given = std::min(block, record.unread.size());
  out.insert(out.end(), record.unread.begin(), record.unread.begin() + static_cast<std::ptrdiff_t>(given));
  out.insert(out.end(), block - given, record.unread_fill);
  for (const RecordPrimitive& p : record.primitives) {
    append_u8(out, static_cast<uint8_t>(p.type));
    append_u8(out, p.flags);
    // The lengths are not compared with the paint-job count or the type. If they differ, a reader
    // finds the following primitives at the wrong place.
    out.insert(out.end(), p.materials.begin(), p.materials.end());
    out.insert(out.end(), p.indices.begin(), p.indices.end());
  }
}

EntryName entry_name_from(std::string_view text) {
  EntryName name{};
  for (size_t k = 0; k < name.size() && k < text.size(); ++k) name[k] = static_cast<uint8_t>(text[k]);
  return name;
}

std::vector<uint8_t> archive_bytes(const std::array<uint8_t, 4>& header, std::span<const ArchiveEntryData> entries) {
  std::vector<uint8_t> out(header.begin(), header.end());
  append_u16(out, static_cast<uint16_t>(entries.size()));
  for (const ArchiveEntryData& e : entries) out.insert(out.end(), e.name.begin(), e.name.end());
  uint32_t offset = 0;
  for (const ArchiveEntryData& e : entries) {
    // Entries of 100, 40 and 60 bytes get offsets 0, 100 and 140. This holds only while the data
    // below is appended in the same order.
    append_u32(out, offset);
    offset += static_cast<uint32_t>(e.data.size());
  }
  for (const ArchiveEntryData& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}
