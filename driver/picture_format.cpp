/*
 * Gives every picture name the same writer, tga_save, whatever its extension.
 */
#include "driver/picture_format.h"

#include "image/tga.h"

PictureWriter picture_writer_for(std::string_view) { return tga_save; }
