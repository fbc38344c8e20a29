// Whole archives as shape libraries, and shapes cloned from others.
#pragma once

#include <cstdint>
#include <span>
#include <string>

inline constexpr int kMaxLibraryEntries = 100;
// One step below 0.44: the rise per unit of y below 1 of a sheared clone.
inline constexpr double kShear = 0.43999999999999995;

struct LibraryLoad {
  bool found;  // false when the file could not be opened
  int16_t entries;  // entries appended as shapes, empty ones included
  int16_t empty_entries;  // cut short or pointing outside the file: appended as empty shapes
  const char* limit;  // nullptr, or the limit that stopped the load: "100 entries",
                      // "512 shapes", "100000 vertices" or "100000 primitives"
};

// Appends every entry of the archive, in directory order, as consecutive
// shapes (at most 100). An entry whose record is cut short or lies outside
// the file becomes an empty shape, so later shape numbers do not shift. At a
// capacity of the store the load stops there and reports the limit.
LibraryLoad load_shape_library(const std::string& file_name, int8_t paint_job);
// The same over an archive already in memory (`found` is then true).
LibraryLoad load_shape_library_from_bytes(std::span<const uint8_t> archive, int8_t paint_job);

// A copy of shape `source` with its own vertices, sheared in height, that
// shares the source's primitives. False (and nothing appended) when the
// store is full or `source` is not a shape.
bool clone_shape_sheared(int16_t source);
// A copy of shape `source` that shares its vertices and has its own
// primitives, with materials 19, 20 and 21 moved by `offset`. Its
// centre_height keeps whatever its slot held. False (and nothing appended)
// when the store is full or `source` is not a shape.
bool clone_shape_recoloured(int16_t source, int16_t offset);
