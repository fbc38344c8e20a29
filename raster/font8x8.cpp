#include "raster/font8x8.h"

// Placeholder until the glyphs are drawn: every glyph is blank.
const uint8_t kFont8x8[256][8] = {};
