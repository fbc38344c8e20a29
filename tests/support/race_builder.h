// Builders of track files, replay and frame files and whole race
// directories in a scratch folder, for tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Codes by cell, [column][row], 1 to 30 each.
struct TrackCells {
  uint8_t tile[31][31];
  uint8_t terrain[31][31];
};

// The 1801 bytes of a track file: the tile grid from row 30 to row 1, one
// unused byte, the terrain grid from row 1 to row 30.
std::string track_file_bytes(const TrackCells& cells);

// Car code (four characters) and the paint job as stored (one less).
std::string replay_file_bytes(std::string_view car_code, uint8_t stored_paint_job);

struct FrameFields {
  int32_t x;
  int32_t z;
  int32_t y;
  int16_t yaw;
  int16_t pitch;
  int16_t roll;
};

// One 1120-byte record with the fields at their offsets, the rest `fill`.
std::string frame_record_bytes(const FrameFields& fields, uint8_t fill = 0);
// The 2-byte header followed by the records.
std::string frame_file_bytes(const std::vector<FrameFields>& frames);

// A fresh empty directory under the system's temporary folder.
std::string make_scratch_directory(std::string_view prefix);
void remove_directory_tree(const std::string& path);
// One scratch directory for the whole program, made on first use (the
// prefix of that call names it) and removed when the program ends.
const std::string& program_scratch_directory(std::string_view prefix);
void write_file(const std::string& path, std::string_view bytes);
// Makes the file `size` bytes long, zeros after what it held, without
// writing them (a sparse file where the system has them); false on failure.
bool extend_file(const std::string& path, uint64_t size);

// Changes the current directory and changes it back when it ends.
struct ScopedCurrentDirectory {
  explicit ScopedCurrentDirectory(const std::string& path);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
  std::string previous;
};
