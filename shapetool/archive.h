// What shapetool sees of a shape archive: the directory with each entry's
// extent, and each shape record as it stands in the file, byte for byte, so
// that it can be listed, exported with everything it holds, and written back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scene/shape_record.h"

struct ArchiveEntryInfo {
  EntryName name;
  int32_t offset;  // as stored, counted from the end of the directory
  int64_t start;  // file offset of the data; may lie outside the file
  int64_t end;  // start of the entry with the next larger offset, or the file's end
};

struct ArchiveDirectory {
  std::array<uint8_t, 4> header;  // the first four bytes, never read by the engine
  std::vector<ArchiveEntryInfo> entries;
};

// False with a reason when the file is too short for its own directory or
// counts fewer than one entry.
bool parse_archive_directory(std::span<const uint8_t> archive, ArchiveDirectory& out, std::string& error);

// The entry `name` names: exact four bytes, shorter names padded with NUL.
// An empty name picks "car1", or the first entry when there is none.
// Returns the index into entries, -1 when there is no such entry.
int find_entry(const ArchiveDirectory& directory, const std::string& name);

// The primitive records a view holds, in file order, for random access.
std::vector<RecordPrimitive> held_primitives(const ShapeRecordView& record);

// The entry's bytes from its start to `end`, clamped to the file.
std::span<const uint8_t> entry_bytes(std::span<const uint8_t> archive, const ArchiveEntryInfo& entry);

// An archive of the given entries, their data laid out in order behind the
// directory.
struct NewEntry {
  EntryName name;
  std::vector<uint8_t> data;
};
std::vector<uint8_t> build_archive(const std::array<uint8_t, 4>& header, const std::vector<NewEntry>& entries);

// A name for messages and listings: bytes 0x21 to 0x7E as they are, every
// other byte as \xHH; the NUL padding at the end dropped.
std::string printable_name(const EntryName& name);
