// PNG pictures through libpng, and the one place where a picture's name
// picks its file format. libpng stays behind this header: the engine writes
// TGA only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/tga_common.h"
#include "platform/output_file.h"
#include "raster/image.h"

// Whether a name the user typed asks for PNG: it ends in ".png", in any case.
bool is_png_name(std::string_view name);

// The picture as the name's format wants it, by the output writer's rules
// (platform/output_file.h). PNG holds what the TGA of the same image holds:
// a 32-bit image is RGBA when some pixel is not opaque (tga_save32's rule)
// and RGB otherwise; an 8-bit one is a palette file of `palette` (3-byte
// blue, green, red entries; empty takes the display palette); a 16-bit one
// is refused before any file is touched. "" when written, else one line
// saying why nothing was.
std::string save_picture(const std::string& name, const Image* image, NameOrigin origin = NameOrigin::typed,
                         std::span<const uint8_t> palette = {});

// A picture read from a TGA or PNG file, told apart by their first bytes:
// nullptr with *problem set, or a new image that the caller destroys. A
// PNG, whatever its colour type, becomes a 32-bit image; a TGA is as
// tga_load gives it, with palette_out receiving an 8-bit file's map.
Image* load_picture(const std::string& name, Palette* palette_out, std::string* problem);

// The PNG reader over a whole file held in memory, with the file reader's
// limits: no side above kMaxPictureSide, checked before the image exists.
Image* png_load_from_bytes(const uint8_t* data, size_t size, std::string* problem);
