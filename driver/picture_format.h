// Which writer a picture's name picks: the one place a command's output
// format is chosen from its extension.
#pragma once

#include <string>
#include <string_view>

#include "platform/output_file.h"
#include "raster/image.h"

// Writes the image under the name, setting tga_status as the TGA writer does.
using PictureWriter = void (*)(const std::string& file_name, const Image* image, NameOrigin origin);

// Every name is written as TGA for now; another format (".png") is chosen
// here by the name's extension.
PictureWriter picture_writer_for(std::string_view file_name);
