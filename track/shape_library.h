// Whole archives as shape libraries, and shapes cloned from others.
#pragma once

#include <cstdint>
#include <string>

// Appends every entry of the archive, in directory order (at most 100).
void load_shape_library(const std::string& file_name, int8_t paint_job);
void clone_shape_sheared(int16_t source);
void clone_shape_recoloured(int16_t source, int16_t offset);
