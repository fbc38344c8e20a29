// Flat and patterned triangle filling into target_image.
#pragma once

#include <cstdint>

// Triangle edges are walked in 24.8 fixed point.
inline constexpr int kEdgeFractionBits = 8;
inline constexpr int32_t kEdgeOne = int32_t{1} << kEdgeFractionBits;
inline constexpr int32_t kEdgeFractionMask = kEdgeOne - 1;

// Fills the triangle in one colour, then draws its outline (a triangle on one
// row is its outline alone). Spans are clamped to render_width/render_height.
void fill_triangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, uint32_t colour);

// Fills the triangle through the row masks of a material pattern code; no
// outline. Code 7 draws nothing; 0 and codes above 7 walk the rows unpainted.
void fill_triangle_patterned(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, uint32_t colour,
                             uint8_t pattern);
