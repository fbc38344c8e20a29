// Writes shape resource archives from readable records, for tests, tools
// and seed corpora. Records are written as given, without checks, so a test
// can also make odd or broken files; the bytes the loaders never read are
// filled with kUnreadFill so that a misplaced read shows in a test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/shape_record.h"

inline constexpr uint8_t kUnreadFill = 0xEE;

struct ArchivePrimitive {
  int8_t type;
  uint8_t flags;  // bit 0: two-sided; the byte shifted right by one: layer
  std::vector<uint8_t> materials;  // one per paint job, written as given
  std::vector<uint8_t> indices;  // vertex indices from 0, written as given
};

struct ArchiveShape {
  uint8_t paint_jobs;  // J
  std::vector<RecordVertex> vertices;  // file units: 512 make one unit
  std::vector<ArchivePrimitive> primitives;
  // The bytes no loader reads: the reserved byte, and the 8P block, which
  // takes `unread` and is filled up with `unread_fill`.
  uint8_t reserved = kUnreadFill;
  std::vector<uint8_t> unread = {};
  uint8_t unread_fill = kUnreadFill;
};

struct ArchiveEntry {
  std::string name;  // the first four bytes are used, padded with NUL
  std::vector<uint8_t> data;  // the entry's data, usually shape_record_bytes()
};

// The shape's record as scene/shape_record.h writes it.
std::vector<uint8_t> shape_record_bytes(const ArchiveShape& shape);

inline constexpr std::array<uint8_t, 4> kUnreadHeader = {kUnreadFill, kUnreadFill, kUnreadFill, kUnreadFill};

// A whole archive; the entries' data follow the directory in entry order.
std::vector<uint8_t> archive_bytes(const std::vector<ArchiveEntry>& entries,
                                   const std::array<uint8_t, 4>& header = kUnreadHeader);

// Shorthand for an archive of shapes named by `names` (one each).
std::vector<uint8_t> archive_of_shapes(const std::vector<std::string>& names,
                                       const std::vector<ArchiveShape>& shape_list);

// Where entry's offset (from 1) lies in an archive of `count` entries, for
// patching; the data start is archive_data_start(count).
size_t archive_offset_position(int count, int entry);

// Little-endian stores over existing bytes (the position must lie inside).
void put_le16(std::vector<uint8_t>& bytes, size_t position, int16_t value);
void put_le32(std::vector<uint8_t>& bytes, size_t position, int32_t value);

// False when the file cannot be written.
bool write_bytes_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool write_text_file(const std::string& path, const std::string& text);
