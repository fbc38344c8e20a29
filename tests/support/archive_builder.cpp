/*
 * Turns readable records into archive bytes, and bytes into files. A shape goes through
 * shape_record_bytes to become one entry's data, archive_bytes joins the entries into an archive,
 * and archive_of_shapes does both for a list of shapes. To alter a finished archive, take a
 * position from archive_offset_position and overwrite the bytes there with put_le32.
 */
#include "tests/support/archive_builder.h"

#include <fstream>

std::vector<uint8_t> shape_record_bytes(const ArchiveShape& shape) {
  std::vector<RecordPrimitive> fields;
  for (const ArchivePrimitive& p : shape.primitives) fields.push_back({p.type, p.flags, p.materials, p.indices});
  std::vector<uint8_t> out;
  append_shape_record(out, ShapeRecordFields{.paint_jobs = shape.paint_jobs,
                                             .vertices = shape.vertices,
                                             .primitives = fields,
                                             .reserved = shape.reserved,
                                             .unread = shape.unread,
                                             .unread_fill = shape.unread_fill});
  return out;
}

size_t archive_offset_position(int count, int entry) {
  // The names, four bytes each, come before the offsets, also four bytes each. With count 3, entry
  // 2 lies 12 + 4 = 16 bytes past kArchiveNamesStart. Entries count from 1; 0 would land in the
  // last name.
  return static_cast<size_t>(kArchiveNamesStart) + 4 * size_t(count) + 4 * size_t(entry - 1);
}

std::vector<uint8_t> archive_bytes(const std::vector<ArchiveEntry>& entries, const std::array<uint8_t, 4>& header) {
  std::vector<ArchiveEntryData> data;
  for (const ArchiveEntry& e : entries) data.push_back({entry_name_from(e.name), e.data});
  return archive_bytes(header, data);
}

std::vector<uint8_t> archive_of_shapes(const std::vector<std::string>& names,
                                       const std::vector<ArchiveShape>& shape_list) {
  std::vector<ArchiveEntry> entries;
  // Stops at the shorter list, so a name or shape without a partner is dropped.
  for (size_t i = 0; i < names.size() && i < shape_list.size(); ++i) {
    entries.push_back(ArchiveEntry{names[i], shape_record_bytes(shape_list[i])});
  }
  return archive_bytes(entries);
}

void put_le16(std::vector<uint8_t>& bytes, size_t position, int16_t value) {
  bytes.at(position + 1);  // throws when the store does not lie inside
  put_u16(&bytes[position], static_cast<uint16_t>(value));
}

void put_le32(std::vector<uint8_t>& bytes, size_t position, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  // The low half goes first: -2 is 0xFFFFFFFE, so 0xFFFE is stored at position and 0xFFFF two
  // bytes on.
  put_le16(bytes, position, static_cast<int16_t>(u & 0xFFFF));
  put_le16(bytes, position + 2, static_cast<int16_t>(u >> 16));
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
