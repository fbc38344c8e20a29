// Lines and boxes.
#pragma once

#include <cstdint>

#include "raster/image.h"

// Line kinds and coordinate modes of draw_line.
inline constexpr int kLineKind = 0;
inline constexpr int kBoxOutline = 1;
inline constexpr int kFilledBox = 2;
inline constexpr int kAbsolute = 0;
inline constexpr int kSecondRelative = 1;
inline constexpr int kFirstFromPen = 2;
inline constexpr uint16_t kSolid = 0xFFFF;

// A target of nullptr is the display page.
void draw_line(Image* target, float x1, float y1, float x2, float y2, uint32_t colour, int kind,
               uint16_t style, int mode);
