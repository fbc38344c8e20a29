// The car shape loader, and what the library loader shares with it: shape
// records (scene/shape_record.h) appended to the scene store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scene/shape_record.h"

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
inline constexpr double kFileUnitsPerUnit = 512.0;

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

// An archive file is read as its directory (the first 6 + 8N bytes, or
// fewer when the file ends sooner), then one entry's record at a time; a
// file's claimed size never sets how much is held.
void read_archive_directory(const InputFile& file, std::vector<uint8_t>& bytes);
// The bytes of the record an entry's data begins with, at most
// kMaxShapeRecordBytes; false when the start lies outside the file.
bool read_archive_entry(const InputFile& file, int64_t start, std::vector<uint8_t>& bytes);

// The position (1 to J) of the material byte a paint job selects, 0 when
// there is none: the paint job reads as signed, a value above J selects 1,
// and the result is then taken as unsigned.
int material_position(uint8_t paint_job, uint8_t paint_jobs);
// Whether that rule draws the paint job as paint job 1 although the shape
// has paint jobs: one past them, which a command tells the user of.
bool paint_job_beyond(uint8_t paint_job, int paint_jobs);

// The primitives a record makes in the store: a polygon is loaded as a fan
// of triangles, so one of n corners makes n - 2.
int32_t loaded_primitive_count(const ShapeRecordView& record);

// Appends the record as the next shape. A record cut short (truncated) or
// too large for the store (store_full) appends nothing.
LoadStatus load_shape_record(const ShapeRecordView& record, uint8_t paint_job);

// Appends the shape a record with no vertices and no primitives makes;
// false (and nothing appended) when the shape table is full.
bool append_empty_shape();
