// Test helpers over the shape tables of the scene store.
#pragma once

#include <cstdint>

// Zeroes the shape, vertex and primitive tables and their counters, so a
// test starts from the store a fresh run has.
void clear_shape_tables();

// True when every shape 1 to shape_count keeps its vertex and primitive
// ranges inside the used parts of the tables.
bool shape_ranges_valid();

// The counters in one record, to compare before and after a refused load.
struct ShapeCounters {
  int16_t shapes;
  int32_t vertices;
  int32_t primitives;
  bool operator==(const ShapeCounters&) const = default;
};
ShapeCounters shape_counters();
