// TGA image files: run-length writers for 8-, 16- and 32-bit images, and a
// reader. Each operation leaves its outcome in tga_status.
#pragma once

#include <cstdint>
#include <string>

#include "raster/surface.h"

struct TgaStatus {
  int16_t code;
  std::string message;
};

extern TgaStatus tga_status;

void tga_save32(const std::string& file_name, const Image* image);
void tga_save(const std::string& file_name, const Image* image);
