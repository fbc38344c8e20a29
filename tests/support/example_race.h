// The example race of examples/race, loaded as the race commands load it and
// ready to draw: for the benchmarks that time its frames.
#pragma once

#include <cstdint>

// Resets the engine, loads the race and its libraries and the materials, and
// opens a display page of the size. False when any of that fails.
bool load_example_race(int32_t width, int32_t height);
