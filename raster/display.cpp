/*
 * Keeps the single display mode in g_display, the state that drawing code checks before it paints.
 * Opening a mode records only its sizes and depth; the page itself is allocated when display_page
 * is first called, so work on separate images alone never pays for it. Closing frees the page and
 * puts the whole state back to its initial values, lock count included.
 */
#include "raster/display.h"

#include "raster/surface_internal.h"

DisplayState g_display;

namespace {

constexpr int32_t kStandardWidth = 640;
constexpr int32_t kStandardHeight = 480;
constexpr int32_t kStandardDepth = 32;

}  // namespace

int open_display(int32_t width, int32_t height, int32_t depth_bits, int32_t pages, bool memory_only) {
  if (!memory_only || pages < 1) return -1;
  const int32_t bpp = depth_bytes(depth_bits);
  if (bpp == 0) return -1;
  if (!image_size_fits(width, height, bpp)) return -1;
  // Every check comes before this, so a refused request leaves the current mode and its page as
  // they were.
  close_display();
  g_display = DisplayState{};
  g_display.open = true;
  g_display.bytes_per_pixel = bpp;
  g_display.page_width = width;
  g_display.page_height = height;
  return 0;
}

int open_standard_display() { return open_display(kStandardWidth, kStandardHeight, kStandardDepth, 1, true); }

void close_display() {
  // Pointers obtained earlier from display_page dangle after this.
  if (g_display.page != nullptr) image_destroy(g_display.page);
  g_display = DisplayState{};
}

bool display_open() { return g_display.open; }

Image* display_page() {
  // A failed allocation leaves the page null, so the next call tries again.
  if (g_display.open && g_display.page == nullptr)
    g_display.page = allocate_image(g_display.page_width, g_display.page_height, g_display.bytes_per_pixel, true);
  return g_display.page;
}

Image* draw_target(Image* target) { return target != nullptr ? target : display_page(); }

void pen_position(float* x, float* y) {
  *x = g_display.pen_x;
  *y = g_display.pen_y;
}

void palette_get(int index, uint8_t* red, uint8_t* green, uint8_t* blue) {
  // A true-colour mode has no palette: every entry reads black.
  (void)index;
  *red = 0;
  *green = 0;
  *blue = 0;
}

void palette_set(int index, uint8_t red, uint8_t green, uint8_t blue) {
  // Changing the palette has no effect in a true-colour mode.
  (void)index;
  (void)red;
  (void)green;
  (void)blue;
}

void display_lock() { ++g_display.lock_count; }

void display_unlock(int32_t first_row, int32_t last_row) {
  // The memory-only mode presents nothing, so the changed rows are not kept.
  (void)first_row;
  (void)last_row;
  // An unlock without a matching lock is ignored, keeping the count from going below 0.
  if (g_display.lock_count > 0) --g_display.lock_count;
}

int display_lock_count() { return g_display.lock_count; }
