/*
 * Lays out the shape archive format byte by byte. shape_record_bytes turns one shape into a
 * record, archive_of_shapes pairs such records with names, and archive_bytes puts a header and a
 * directory in front of the data. The two position helpers repeat that layout as arithmetic, so a
 * change to the header or the directory must be made in both places. With them and the put
 * functions a finished archive can be patched in place.
 */
#include "tests/support/archive_builder.h"

#include <fstream>

namespace {

void append_le16(std::vector<uint8_t>& out, int16_t value) {
  const auto u = static_cast<uint16_t>(value);
  out.push_back(static_cast<uint8_t>(u & 0xFF));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

void append_le32(std::vector<uint8_t>& out, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
}

}  // namespace

std::vector<uint8_t> shape_record_bytes(const ArchiveShape& shape) {
  std::vector<uint8_t> out;
  // Each count is stored in one byte, so it matches its list only up to 255 items; 256 vertices
  // would be stored as 0 with all 256 still written.
  out.push_back(static_cast<uint8_t>(shape.vertices.size()));
  out.push_back(static_cast<uint8_t>(shape.primitives.size()));
  out.push_back(shape.paint_jobs);
  out.push_back(kUnreadFill);
  for (const ArchiveVertex& v : shape.vertices) {
    append_le16(out, v.x);
    append_le16(out, v.z);
    append_le16(out, v.y);
  }
  // Eight filler bytes per primitive stand between the vertices and the primitive records: 3
  // primitives give 24.
  out.insert(out.end(), 8 * shape.primitives.size(), kUnreadFill);
  for (const ArchivePrimitive& p : shape.primitives) {
    out.push_back(static_cast<uint8_t>(p.type));
    out.push_back(p.flags);
    out.insert(out.end(), p.materials.begin(), p.materials.end());
    out.insert(out.end(), p.indices.begin(), p.indices.end());
  }
  return out;
}

// Entry 2 of 3: 6 header bytes, 12 of names and 4 for the first offset give position 22.
size_t archive_offset_position(int count, int entry) { return 6 + 4 * size_t(count) + 4 * size_t(entry - 1); }

size_t archive_data_start(int count) { return 6 + 8 * size_t(count); }

std::vector<uint8_t> archive_bytes(const std::vector<ArchiveEntry>& entries) {
  std::vector<uint8_t> out(4, kUnreadFill);
  append_le16(out, static_cast<int16_t>(entries.size()));
  for (const ArchiveEntry& e : entries) {
    for (size_t k = 0; k < 4; ++k) out.push_back(k < e.name.size() ? static_cast<uint8_t>(e.name[k]) : 0);
  }
  // Offsets count from the start of the data, not of the file: entries of 10 and 5 bytes get 0 and
  // 10.
  int32_t offset = 0;
  for (const ArchiveEntry& e : entries) {
    append_le32(out, offset);
    offset += static_cast<int32_t>(e.data.size());
  }
  for (const ArchiveEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

std::vector<uint8_t> archive_of_shapes(const std::vector<std::string>& names,
                                       const std::vector<ArchiveShape>& shapes) {
  std::vector<ArchiveEntry> entries;
  // Names or shapes beyond the end of the shorter list are dropped.
  for (size_t i = 0; i < names.size() && i < shapes.size(); ++i) {
    entries.push_back(ArchiveEntry{names[i], shape_record_bytes(shapes[i])});
  }
  return archive_bytes(entries);
}

void put_le16(std::vector<uint8_t>& bytes, size_t position, int16_t value) {
  const auto u = static_cast<uint16_t>(value);
  // at() throws when the position lies outside, so patching never grows the archive.
  bytes.at(position) = static_cast<uint8_t>(u & 0xFF);
  bytes.at(position + 1) = static_cast<uint8_t>(u >> 8);
}

void put_le32(std::vector<uint8_t>& bytes, size_t position, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (size_t k = 0; k < 4; ++k) bytes.at(position + k) = static_cast<uint8_t>((u >> (8 * k)) & 0xFF);
}

bool write_bytes_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool write_text_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  return static_cast<bool>(out);
}
