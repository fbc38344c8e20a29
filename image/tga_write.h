// TGA writers for 8-, 16- and 32-bit images.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image/tga_common.h"
#include "platform/output_file.h"
#include "raster/image.h"

// Writers. The file goes out through open_output (platform/output_file.h):
// written beside the target under a temporary name and renamed over it only
// once complete, so a failure leaves no partial file; a character device or
// FIFO is written as a stream; dangling links and opened inputs are refused.
// A name the program made up (numbered pictures) is written only as nothing
// or a regular file, never through a link.
void tga_save32(const std::string& file_name, const Image* image, NameOrigin origin = NameOrigin::typed);
void tga_save(const std::string& file_name, const Image* image, NameOrigin origin = NameOrigin::typed);
void tga_save16(const std::string& file_name, const Image* image, NameOrigin origin = NameOrigin::typed);
// palette: 3-byte entries blue, green, red; empty takes the 256 entries of the
// display palette. Only whole entries are written (at most 65535).
void tga_save8(const std::string& file_name, const Image* image, std::span<const uint8_t> palette,
               NameOrigin origin = NameOrigin::typed);

// Whether a 32-bit image keeps its alpha in a file: some pixel is not
// opaque. tga_save32 writes 32 bits then, 24 otherwise.
bool image_keeps_alpha(const ImageInfo& info);
// The 256 entries of the display palette as blue, green, red.
Palette display_palette();
