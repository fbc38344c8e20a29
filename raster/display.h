// The one memory-only display mode: its display page, the pen, the palette
// of a true-colour mode and the lock count.
#pragma once

#include <cstdint>

#include "raster/image.h"

// Only the memory-only mode exists; status 0 on success.
int open_display(int32_t width, int32_t height, int32_t depth_bits, int32_t pages, bool memory_only);
// The mode every command draws in: 640x480 at 32 bits, one page, memory only.
int open_standard_display();
void close_display();
bool display_open();

void palette_get(int index, uint8_t* red, uint8_t* green, uint8_t* blue);
void palette_set(int index, uint8_t red, uint8_t green, uint8_t blue);

void display_lock();
void display_unlock(int32_t first_row, int32_t last_row);
int display_lock_count();

// The display page, made on first use (nullptr when no mode is open), and
// the pen.
Image* display_page();
void pen_position(float* x, float* y);
