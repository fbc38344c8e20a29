#include "track/shape_library.h"

void load_shape_library(const std::string&, int8_t) {}
void clone_shape_sheared(int16_t) {}
void clone_shape_recoloured(int16_t, int16_t) {}
