#include "track/shape_library.h"

LibraryLoad load_shape_library(const std::string&, int8_t) { return LibraryLoad{false, 0, 0, nullptr}; }
bool clone_shape_sheared(int16_t) { return false; }
bool clone_shape_recoloured(int16_t, int16_t) { return false; }
