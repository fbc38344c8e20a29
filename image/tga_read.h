// The TGA reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/tga_common.h"
#include "raster/image.h"

// A new image (the caller destroys it), or nullptr with the reason in
// tga_status. palette_out, when given, receives the colour map of an 8-bit
// file (entries beyond index 255 are dropped); otherwise the map goes to the
// display palette.
Image* tga_load(const std::string& file_name, Palette* palette_out);
// The same decoding over the bytes of a whole file held in memory.
Image* tga_load_from_bytes(const uint8_t* data, size_t size, Palette* palette_out);
