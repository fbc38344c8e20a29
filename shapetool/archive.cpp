/*
 * Turns an archive's raw bytes into a directory of entries and serves lookups on it.
 * parse_archive_directory fills the directory first; find_entry then gives an index into its
 * entries, and entry_bytes takes such an entry with the same archive and cuts out its data. The
 * returned span points into the caller's bytes, so those must outlive it. Stored extents may reach
 * outside the file, and entry_bytes clamps them.
 */
#include "shapetool/archive.h"

#include <algorithm>

#include "scene/shape_loader.h"
#include "base/text_escape.h"

bool parse_archive_directory(std::span<const uint8_t> archive, ArchiveDirectory& out, std::string& error) {
  const ArchiveDirectoryView view = view_archive_directory(archive);
  if (!view.has_count) {
    error = "too short for an archive header";
    return false;
  }
  // The header is copied before the count is checked, so a failed parse may still have changed
  // out.
  std::copy_n(archive.begin(), out.header.size(), out.header.begin());
  if (view.count < 1) {
    error = "archive holds no entries";
    return false;
  }
  const int64_t data_start = archive_data_start(view.count);
  if (static_cast<uint64_t>(data_start) > archive.size()) {
    error = "archive directory of " + std::to_string(view.count) + " entries runs past the end of the file";
    return false;
  }
  out.entries.assign(static_cast<size_t>(view.count), ArchiveEntryInfo{});
  for (int i = 1; i <= view.count; ++i) {
    ArchiveEntryInfo& entry = out.entries[static_cast<size_t>(i - 1)];
    archive_entry_name(view, i, entry.name);
    archive_entry_offset(view, i, entry.offset);
    archive_entry_start(view, i, entry.start);
  }
  // Each entry ends where the next larger offset begins; sorted once, so a
  // directory of 32767 entries costs no more than its sort.
  std::vector<int32_t> offsets;
  for (const auto& entry : out.entries) offsets.push_back(entry.offset);
  std::sort(offsets.begin(), offsets.end());
  const int64_t size = static_cast<int64_t>(archive.size());
  for (auto& entry : out.entries) {
    // A strictly larger offset ends an entry, so duplicates share an extent: with offsets 0, 100,
    // 100 and 250, both entries at 100 end at data_start + 250.
    const auto next = std::upper_bound(offsets.begin(), offsets.end(), entry.offset);
    entry.end = next == offsets.end() ? size : data_start + *next;
  }
  return true;
}

int find_entry(const ArchiveDirectory& directory, const std::string& name) {
  // Of duplicate names the first entry wins; only an empty name can fall back to index 0.
  const EntryName wanted = entry_name_from(name.empty() ? std::string(kCarEntryName, 4) : name);
  for (size_t i = 0; i < directory.entries.size(); ++i)
    if (directory.entries[i].name == wanted) return static_cast<int>(i);
  if (name.empty() && !directory.entries.empty()) return 0;
  return -1;
}

std::vector<RecordPrimitive> held_primitives(const ShapeRecordView& record) {
  std::vector<RecordPrimitive> held;
  RecordPrimitive p;
  for (PrimitiveCursor c = first_primitive(record); next_primitive(c, p);) held.push_back(p);
  return held;
}

std::span<const uint8_t> entry_bytes(std::span<const uint8_t> archive, const ArchiveEntryInfo& entry) {
  const int64_t size = static_cast<int64_t>(archive.size());
  if (entry.start < 0 || entry.start >= size) return {};
  // start is below size by now, so the clamp's bounds are in order; an end before start gives an
  // empty span.
  const int64_t end = std::clamp(entry.end, entry.start, size);
  return archive.subspan(static_cast<size_t>(entry.start), static_cast<size_t>(end - entry.start));
}

std::vector<uint8_t> build_archive(const std::array<uint8_t, 4>& header, const std::vector<NewEntry>& entries) {
  std::vector<ArchiveEntryData> data;
  for (const NewEntry& e : entries) data.push_back(ArchiveEntryData{e.name, e.data});
  return archive_bytes(header, data);
}

std::string printable_name(const EntryName& name) {
  size_t used = name.size();
  while (used > 0 && name[used - 1] == 0) --used;
  return escaped_text(std::string_view(reinterpret_cast<const char*>(name.data()), used));
}
