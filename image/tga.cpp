#include "image/tga.h"

TgaStatus tga_status;

void tga_save32(const std::string&, const Image*) {}
void tga_save(const std::string& file_name, const Image* image) { tga_save32(file_name, image); }
