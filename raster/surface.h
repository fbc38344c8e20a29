// The drawing surface: off-screen images, the one memory-only display mode
// with its display page, and the drawing operations whose pixel rules are
// part of the output format.
#pragma once

#include <cstdint>
#include <string_view>

// An image is one block: this 32-byte header, then the pixel rows, top row
// first, each `pitch` bytes apart (width x bytes per pixel rounded up to 16).
struct ImageHeader {
  uint32_t type_tag;  // always 7
  uint32_t bytes_per_pixel;  // 1, 2 or 4
  uint32_t width;
  uint32_t height;
  uint32_t pitch;
  uint8_t reserved[12];
};
static_assert(sizeof(ImageHeader) == 32);

using Image = ImageHeader;

inline constexpr uint32_t kImageTypeTag = 7;
inline constexpr uint32_t kMaskColour32 = 0xFFFF00FFu;
inline constexpr uint16_t kMaskColour16 = 0xF81Fu;

struct ImageInfo {
  int32_t width;
  int32_t height;
  int32_t bytes_per_pixel;
  int32_t pitch;
  uint8_t* pixels;  // first pixel row
  int64_t size;  // header and rows
};

// Line kinds and coordinate modes of draw_line.
inline constexpr int kLineKind = 0;
inline constexpr int kBoxOutline = 1;
inline constexpr int kFilledBox = 2;
inline constexpr int kAbsolute = 0;
inline constexpr int kSecondRelative = 1;
inline constexpr int kFirstFromPen = 2;
inline constexpr uint16_t kSolid = 0xFFFF;

// Only the memory-only mode exists; status 0 on success.
int open_display(int32_t width, int32_t height, int32_t depth_bits, int32_t pages, bool memory_only);
void close_display();
bool display_open();

// A new image, or nullptr: no display mode, a size below 1, a refused depth
// (depth <= 0 takes the display's; (depth + 7) / 8 must be 1, 2 or 4), or no
// memory. default_fill ignores `fill` and uses the depth's mask colour.
Image* image_create(int32_t width, int32_t height, uint32_t fill, int32_t depth_bits, bool default_fill);
void image_destroy(Image* image);
// Status 0; for nullptr every number is -1, pixels is nullptr, status -1.
int image_info(const Image* image, ImageInfo* info);

// A colour value as stored in a pixel of the given width.
uint16_t colour_to_565(uint32_t colour);

// A target of nullptr is the display page.
void draw_line(Image* target, float x1, float y1, float x2, float y2, uint32_t colour, int kind,
               uint16_t style, int mode);
void fill_circle(Image* target, float cx, float cy, float radius, uint32_t colour);
void set_pixel(Image* target, float x, float y, uint32_t colour);
uint32_t read_pixel(const Image* target, float x, float y);  // 0xFFFFFFFF outside or no display
void draw_text(Image* target, float x, float y, std::string_view text, uint32_t colour);

void palette_get(int index, uint8_t* red, uint8_t* green, uint8_t* blue);
void palette_set(int index, uint8_t red, uint8_t green, uint8_t blue);

void display_lock();
void display_unlock(int32_t first_row, int32_t last_row);
int display_lock_count();

// The display page (nullptr when no mode is open) and the pen.
Image* display_page();
void pen_position(float* x, float* y);

// Runs are filled with the widest stores the CPU offers; false keeps them to
// 16 bytes, so that tests can cover both paths. The pixels are the same.
void allow_wide_fill(bool allow);

// Rounding of a float coordinate to a pixel: half away from zero, in double.
int64_t round_coordinate(float v);
