// What every TGA operation shares with its caller: the outcome of the last
// one in tga_status, and the palette of an 8-bit image.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/output_file.h"

struct TgaStatus {
  int16_t code;
  std::string message;
  // With kTgaCreateFailed: why the output writer refused the file, in its
  // own words (output_problem_text); none for every other outcome.
  OutputProblem refusal;
};

extern TgaStatus tga_status;

// The one-line reason a command shows for a failed save: the output
// writer's own when it refused the file (a FIFO without a reader can only
// be told by opening it), otherwise the message.
const char* tga_status_reason();
// The same for a save to `file_name`, naming a missing folder.
std::string tga_failure_text(std::string_view file_name);

// 256 entries of blue, green, red; entry n starts at byte 3n.
using Palette = std::array<uint8_t, 768>;

// The widest and tallest picture the readers take, whatever the format.
inline constexpr uint32_t kMaxPictureSide = 8192;

// Codes of tga_status. tga_load checks in this order: 201/208, 206 for a
// file shorter than its 18-byte header, 202 (nothing but the size is looked
// at first), 203, 205, 206 for data too short to fill the image, 207, and 206
// again should the packets run out while decoding. A failed load returns
// nullptr and delivers no colour map.
inline constexpr int16_t kTgaOk = 0;
inline constexpr int16_t kTgaNoImage = 101;
inline constexpr int16_t kTgaWrongDepth = 102;
inline constexpr int16_t kTgaCreateFailed = 103;
inline constexpr int16_t kTgaWriteFailed = 104;
inline constexpr int16_t kTgaTooWide = 105;
inline constexpr int16_t kTgaNotFound = 201;
inline constexpr int16_t kTgaTooLarge = 202;
inline constexpr int16_t kTgaXInverted = 203;
inline constexpr int16_t kTgaNoBuffer = 204;
inline constexpr int16_t kTgaUnsupported = 205;
inline constexpr int16_t kTgaTruncated = 206;
inline constexpr int16_t kTgaNoImageCreated = 207;
inline constexpr int16_t kTgaReadFailed = 208;

struct TgaMessage {
  int16_t code;
  int16_t depth_bits;  // the writer's depth, for kTgaWrongDepth only; else 0
  const char* text;
};

// Each code with its fixed message.
inline constexpr TgaMessage kTgaMessages[] = {
    {kTgaOk, 0, ""},
    {kTgaNoImage, 0, "No image in buffer"},  // a writer got no image
    {kTgaWrongDepth, 8, "Not a 8bit image. Unsupported"},  // tga_save8, image not 1 byte per pixel
    {kTgaWrongDepth, 16, "Not a 16bit image. Unsupported"},  // tga_save16, not 2 bytes per pixel
    {kTgaWrongDepth, 32, "Not a 32bit image. Unsupported"},  // tga_save32 / tga_save, not 4 bytes
    // The output cannot be created, an existing target cannot be written, or
    // the output is refused (see platform/output_file.h); tga_status.refusal
    // says which.
    {kTgaCreateFailed, 0, "Failed to create image file"},
    // A write, the close or the final rename failed; no partial file is left
    // and an old file of that name is kept.
    {kTgaWriteFailed, 0, "Failed to write image file"},
    // Width or height above 65535, which the header cannot hold; no file touched.
    {kTgaTooWide, 0, "Image is too large for a TGA file"},
    {kTgaNotFound, 0, "File not found"},  // tga_load, no such file
    {kTgaTooLarge, 0, "Image is too large"},  // width or height above kMaxPictureSide
    {kTgaXInverted, 0, "Format not supported: X axis is inverted"},  // descriptor bit 4 set
    {kTgaNoBuffer, 0, "Could not allocate a buffer to decompress image"},
    {kTgaUnsupported, 0, "Unsupported format"},  // depth / type / alpha outside the table
    // Header, colour map or pixel data ends before the image is complete.
    {kTgaTruncated, 0, "Image file is truncated"},
    // Width or height 0, or the drawing surface refused the image (no display
    // open, no memory).
    {kTgaNoImageCreated, 0, "Could not create image"},
    {kTgaReadFailed, 0, "Failed to read image file"},  // the file exists but cannot be read
};

// The message of a code ("" for one not in the table).
const char* tga_message(int16_t code, int16_t depth_bits = 0);
