// Runs of one pixel value, filled with the widest stores the CPU offers.
#pragma once

#include <cstddef>
#include <cstdint>

// n pixels of bpp bytes each from p, the value already reduced to that width.
void fill_pixels(uint8_t* p, size_t n, uint32_t bpp, uint32_t value);

// The same through a 16-pixel mask: pixel i is painted when bit 15 - i % 16
// of `style` is set, the others keep what they hold.
void fill_masked_pixels(uint8_t* p, size_t n, uint32_t bpp, uint32_t value, uint16_t style);

// false keeps the stores to 16 bytes, so that tests can cover both paths.
// The pixels are the same.
void allow_wide_fill(bool allow);
