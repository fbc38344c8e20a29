// Run-length encoding of TGA pixel rows.
#pragma once

#include <cstddef>
#include <cstdint>

// Run-length encoding of one row of `width` pixels of `image_bytes` bytes each
// (1, 2 or 4, the row aligned to that size), stored as `stored_bytes` per pixel (the same, or 3 for a 4-byte
// image written as 24 bits). `out` must hold tga_row_capacity bytes; returns
// the number of bytes written. No packet crosses the end of the row. Width
// must be 1 to 65535, else nothing is written and 0 returned.
size_t tga_row_capacity(uint32_t width, uint32_t stored_bytes);
size_t tga_encode_row(const uint8_t* row, uint32_t width, uint32_t image_bytes, uint32_t stored_bytes,
                      uint8_t* out);
