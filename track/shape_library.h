// Whole archives as shape libraries, and shapes cloned from others.
#pragma once

#include <cstdint>
#include <string>

struct LibraryLoad {
  bool found;  // false when the file could not be opened
  int16_t entries;  // entries appended as shapes, empty ones included
  int16_t empty_entries;  // cut short or pointing outside the file: appended as empty shapes
  const char* limit;  // nullptr, or the capacity that stopped the load
};

// Appends every entry of the archive, in directory order (at most 100).
LibraryLoad load_shape_library(const std::string& file_name, int8_t paint_job);
// False (and nothing appended) when the store is full.
bool clone_shape_sheared(int16_t source);
bool clone_shape_recoloured(int16_t source, int16_t offset);
