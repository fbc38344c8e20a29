// Inside the TGA code: the file layout that the encoder, the writer and the
// reader share, and the setting of tga_status.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

inline constexpr size_t kHeaderBytes = 18;
// The widest row a file can hold.
inline constexpr uint32_t kMaxRow = 65535;

// Image types.
inline constexpr uint8_t kTypeTrueColour = 2;
inline constexpr uint8_t kTypeMappedRle = 9;
inline constexpr uint8_t kTypeTrueColourRle = 10;
inline constexpr uint8_t kColourMapPresent = 1;

// Descriptor bits: the alpha bits per pixel, and the pixel order.
inline constexpr uint8_t kDescriptorAlphaBits = 0x0F;
inline constexpr uint8_t kDescriptorRightToLeft = 0x10;
inline constexpr uint8_t kDescriptorTopDown = 0x20;

// The top bit of a 16-bit pixel, which the writer sets.
inline constexpr uint32_t kAttributeBit = 0x8000;

void tga_reset_status();
// The code and its message; depth_bits picks the message of kTgaWrongDepth.
void tga_fail(int16_t code, int16_t depth_bits = 0);
