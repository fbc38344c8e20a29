#include "shapetool/archive.h"

#include <algorithm>

#include "base/bytes.h"
#include "scene/shape_loader.h"
#include "base/text_escape.h"

bool parse_archive_directory(std::span<const uint8_t> archive, ArchiveDirectory& out, std::string& error) {
  ByteReader in = byte_reader(archive);
  for (uint8_t& b : out.header) b = read_u8(in);
  const int16_t count = read_i16(in);
  if (in.failed) {
    error = "too short for an archive header";
    return false;
  }
  if (count < 1) {
    error = "archive holds no entries";
    return false;
  }
  const int64_t data_start = kArchiveNamesStart + 8 * int64_t{count};
  if (static_cast<uint64_t>(data_start) > archive.size()) {
    error = "archive directory of " + std::to_string(count) + " entries runs past the end of the file";
    return false;
  }
  out.entries.assign(static_cast<size_t>(count), ArchiveEntryInfo{});
  for (auto& entry : out.entries)
    for (uint8_t& b : entry.name) b = read_u8(in);
  for (auto& entry : out.entries) {
    entry.offset = read_i32(in);
    entry.start = data_start + entry.offset;
  }
  // Each entry ends where the next larger offset begins; sorted once, so a
  // directory of 32767 entries costs no more than its sort.
  std::vector<int32_t> offsets;
  for (const auto& entry : out.entries) offsets.push_back(entry.offset);
  std::sort(offsets.begin(), offsets.end());
  const int64_t size = static_cast<int64_t>(archive.size());
  for (auto& entry : out.entries) {
    const auto next = std::upper_bound(offsets.begin(), offsets.end(), entry.offset);
    entry.end = next == offsets.end() ? size : data_start + *next;
  }
  return true;
}

EntryName entry_name_from(const std::string& text) {
  EntryName name{};
  for (size_t i = 0; i < name.size() && i < text.size(); ++i) name[i] = static_cast<uint8_t>(text[i]);
  return name;
}

int find_entry(const ArchiveDirectory& directory, const std::string& name) {
  const EntryName wanted = entry_name_from(name.empty() ? std::string(kCarEntryName, 4) : name);
  for (size_t i = 0; i < directory.entries.size(); ++i)
    if (directory.entries[i].name == wanted) return static_cast<int>(i);
  if (name.empty() && !directory.entries.empty()) return 0;
  return -1;
}

ShapeRecordView parse_shape_record(std::span<const uint8_t> data) {
  ShapeRecordView record;
  ByteReader in = byte_reader(data);
  record.declared_vertices = read_u8(in);
  record.declared_primitives = read_u8(in);
  record.paint_jobs = read_u8(in);
  skip_bytes(in, 1);
  if (in.failed) return record;
  for (int k = 0; k < record.declared_vertices; ++k) {
    RecordVertex v;
    v.x = read_i16(in);
    v.z = read_i16(in);
    v.y = read_i16(in);
    if (in.failed) return record;
    record.vertices.push_back(v);
  }
  skip_bytes(in, 8 * size_t{record.declared_primitives});
  for (int k = 0; k < record.declared_primitives && !in.failed; ++k) {
    RecordPrimitive p;
    p.type = read_i8(in);
    p.flags = read_u8(in);
    if (!need_bytes(in, record.paint_jobs)) break;
    p.materials.assign(in.data + in.pos, in.data + in.pos + record.paint_jobs);
    in.pos += record.paint_jobs;
    const size_t n = static_cast<size_t>(vertex_index_count(p.type));
    if (!need_bytes(in, n)) break;
    p.indices.assign(in.data + in.pos, in.data + in.pos + n);
    in.pos += n;
    record.primitives.push_back(std::move(p));
  }
  if (in.failed) return record;
  record.complete = true;
  record.length = in.pos;
  return record;
}

bool indices_within(const RecordPrimitive& primitive, int vertex_count) {
  return std::all_of(primitive.indices.begin(), primitive.indices.end(),
                     [&](uint8_t i) { return i < vertex_count; });
}

std::span<const uint8_t> entry_bytes(std::span<const uint8_t> archive, const ArchiveEntryInfo& entry) {
  const int64_t size = static_cast<int64_t>(archive.size());
  if (entry.start < 0 || entry.start >= size) return {};
  const int64_t end = std::clamp(entry.end, entry.start, size);
  return archive.subspan(static_cast<size_t>(entry.start), static_cast<size_t>(end - entry.start));
}

std::vector<uint8_t> build_archive(const std::array<uint8_t, 4>& header, const std::vector<NewEntry>& entries) {
  std::vector<uint8_t> out(header.begin(), header.end());
  auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  put16(static_cast<uint16_t>(entries.size()));
  for (const auto& e : entries) out.insert(out.end(), e.name.begin(), e.name.end());
  uint32_t offset = 0;
  for (const auto& e : entries) {
    put32(offset);
    offset += static_cast<uint32_t>(e.data.size());
  }
  for (const auto& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

std::string printable_name(const EntryName& name) {
  size_t used = name.size();
  while (used > 0 && name[used - 1] == 0) --used;
  return escaped_text(std::string_view(reinterpret_cast<const char*>(name.data()), used));
}
