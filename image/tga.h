// TGA image files: run-length writers for 8-, 16- and 32-bit images, and a
// reader. Each operation leaves its outcome in tga_status.
#pragma once

#include "image/tga_common.h"
#include "image/tga_encode.h"
#include "image/tga_read.h"
#include "image/tga_write.h"
#include "raster/surface.h"
