// The 8x8 font of draw_text: one glyph per byte value, eight row bytes each,
// top row first; bit k of a row byte governs column k of the cell.
#pragma once

#include <array>
#include <cstdint>

using Glyph8x8 = std::array<uint8_t, 8>;

extern const std::array<Glyph8x8, 256> kFont8x8;
