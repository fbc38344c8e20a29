// The 8x8 font of draw_text: one glyph per byte value, eight row bytes each,
// bit k of a row byte governing column k of the cell.
#pragma once

#include <cstdint>

extern const uint8_t kFont8x8[256][8];
