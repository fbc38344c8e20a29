#include "raster/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "raster/font8x8.h"

namespace {

struct Display {
  bool open = false;
  int32_t bytes_per_pixel = 0;
  Image* page = nullptr;
  float pen_x = 0.0f;
  float pen_y = 0.0f;
  int lock_count = 0;
};

Display g_display;

constexpr int64_t kImageHeaderBytes = 32;
// Coordinates far beyond any image are clamped so that the line and circle
// arithmetic below stays within 64 (and 128) bits.
constexpr double kCoordinateLimit = 1152921504606846976.0;  // 2^60
// Circle radii beyond this are drawn at this radius; the spans of a circle
// that large cover every row it reaches within any image of 32767 rows
// whose centre lies within the same range.
constexpr double kRadiusLimit = 16777216.0;  // 2^24

Image* allocate_image(int32_t width, int32_t height, int32_t bytes_per_pixel) {
  if (width < 1 || height < 1) return nullptr;
  const int64_t pitch = (static_cast<int64_t>(width) * bytes_per_pixel + 15) / 16 * 16;
  if (pitch > UINT32_MAX) return nullptr;
  const int64_t size = kImageHeaderBytes + static_cast<int64_t>(height) * pitch;
  void* block = ::operator new(static_cast<size_t>(size), std::align_val_t(16), std::nothrow);
  if (block == nullptr) return nullptr;
  auto* image = static_cast<Image*>(block);
  std::memset(image, 0, sizeof(ImageHeader));
  image->type_tag = kImageTypeTag;
  image->bytes_per_pixel = static_cast<uint32_t>(bytes_per_pixel);
  image->width = static_cast<uint32_t>(width);
  image->height = static_cast<uint32_t>(height);
  image->pitch = static_cast<uint32_t>(pitch);
  return image;
}

uint8_t* row_address(const Image* image, int64_t y) {
  auto* base = reinterpret_cast<uint8_t*>(const_cast<Image*>(image)) + kImageHeaderBytes;
  return base + y * static_cast<int64_t>(image->pitch);
}

// A colour as one pixel of the target's width, then runs and single pixels.
struct Painter {
  Image* image;
  int64_t width;
  int64_t height;
  uint32_t bpp;
  uint32_t value;  // colour already reduced to the pixel's width

  Painter(Image* target, uint32_t colour)
      : image(target), width(target->width), height(target->height), bpp(target->bytes_per_pixel) {
    value = bpp == 4 ? colour : bpp == 2 ? colour_to_565(colour) : (colour & 0xFFu);
  }

  bool inside(int64_t x, int64_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }

  void pixel(int64_t x, int64_t y) const {
    uint8_t* row = row_address(image, y);
    if (bpp == 4) {
      const uint32_t v = value;
      std::memcpy(row + x * 4, &v, 4);
    } else if (bpp == 2) {
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(row + x * 2, &v, 2);
    } else {
      row[x] = static_cast<uint8_t>(value);
    }
  }

  // Columns x0..x1 of row y, already clipped to the image.
  void run(int64_t y, int64_t x0, int64_t x1) const {
    if (x1 < x0) return;
    uint8_t* row = row_address(image, y);
    const size_t n = static_cast<size_t>(x1 - x0 + 1);
    if (bpp == 4) {
      auto* p = reinterpret_cast<uint32_t*>(row) + x0;
      std::fill_n(p, n, value);
    } else if (bpp == 2) {
      auto* p = reinterpret_cast<uint16_t*>(row) + x0;
      std::fill_n(p, n, static_cast<uint16_t>(value));
    } else {
      std::memset(row + x0, static_cast<int>(value), n);
    }
  }

  void clipped_run(int64_t y, int64_t x0, int64_t x1) const {
    if (y < 0 || y >= height) return;
    run(y, std::max<int64_t>(x0, 0), std::min<int64_t>(x1, width - 1));
  }
};

bool style_bit(uint16_t style, int64_t k) { return (style >> (15 - (k & 15))) & 1u; }

// Steps k0..k1 of a line along its major axis, with the minor axis placed by
// Bresenham's error term started at e = 2*minor - major. The minor offset at
// step k is floor((2*minor*k + major) / (2*major)), so a clipped line can start
// at its first visible step and still place every pixel as the full walk would.
void walk_line(const Painter& paint, int64_t major_start, int64_t minor_start, int64_t major,
               int64_t minor, int64_t s_major, int64_t s_minor, bool x_major, int64_t k0, int64_t k1,
               uint16_t style) {
  using i128 = __int128;
  const i128 offsets = (static_cast<i128>(2) * minor * k0 + major) / (static_cast<i128>(2) * major);
  int64_t m = static_cast<int64_t>(offsets);
  int64_t e = static_cast<int64_t>(static_cast<i128>(2) * minor - major + static_cast<i128>(2) * minor * k0 -
                                   static_cast<i128>(2) * major * m);
  int64_t a = major_start + s_major * k0;
  int64_t b = minor_start + s_minor * m;
  for (int64_t k = k0; k <= k1; ++k) {
    const int64_t x = x_major ? a : b;
    const int64_t y = x_major ? b : a;
    if (style_bit(style, k) && paint.inside(x, y)) paint.pixel(x, y);
    if (e >= 0) {
      b += s_minor;
      e -= 2 * major;
    }
    e += 2 * minor;
    a += s_major;
  }
}

// The steps k in 0..n whose coordinate start + s*k lies in 0..limit-1.
bool visible_steps(int64_t start, int64_t s, int64_t n, int64_t limit, int64_t* k0, int64_t* k1) {
  int64_t lo;
  int64_t hi;
  if (s > 0) {
    lo = -start;
    hi = limit - 1 - start;
  } else {
    lo = start - (limit - 1);
    hi = start;
  }
  *k0 = std::max<int64_t>(lo, 0);
  *k1 = std::min<int64_t>(hi, n);
  return *k0 <= *k1;
}

void line_pixels(const Painter& paint, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint16_t style) {
  if (std::max(x1, x2) < 0 || std::min(x1, x2) > paint.width - 1 || std::max(y1, y2) < 0 ||
      std::min(y1, y2) > paint.height - 1)
    return;
  const int64_t dx = x2 >= x1 ? x2 - x1 : x1 - x2;
  const int64_t dy = y2 >= y1 ? y2 - y1 : y1 - y2;
  const int64_t sx = x2 >= x1 ? 1 : -1;
  const int64_t sy = y2 >= y1 ? 1 : -1;
  int64_t k0;
  int64_t k1;
  if (dy == 0 && style == kSolid) {
    paint.clipped_run(y1, std::min(x1, x2), std::max(x1, x2));
    return;
  }
  if (dx >= dy) {
    if (!visible_steps(x1, sx, dx, paint.width, &k0, &k1)) return;
    if (dy == 0) {
      for (int64_t k = k0; k <= k1; ++k)
        if (style_bit(style, k)) paint.pixel(x1 + sx * k, y1);
      return;
    }
    walk_line(paint, x1, y1, dx, dy, sx, sy, true, k0, k1, style);
  } else {
    if (!visible_steps(y1, sy, dy, paint.height, &k0, &k1)) return;
    if (dx == 0) {
      for (int64_t k = k0; k <= k1; ++k)
        if (style_bit(style, k)) paint.pixel(x1, y1 + sy * k);
      return;
    }
    walk_line(paint, y1, x1, dy, dx, sy, sx, false, k0, k1, style);
  }
}

// Done flags of the circle spans, one per row; a row is done when its stamp
// equals the current call's generation, so nothing is cleared per call.
std::vector<uint32_t> g_row_stamps;
uint32_t g_generation = 0;

}  // namespace

int64_t round_coordinate(float v) {
  double d = v;
  if (std::isnan(d)) return 0;
  d = std::clamp(d, -kCoordinateLimit, kCoordinateLimit);
  return d > 0 ? static_cast<int64_t>(d + 0.5) : static_cast<int64_t>(d - 0.5);
}

uint16_t colour_to_565(uint32_t c) {
  return static_cast<uint16_t>(((c >> 3) & 0x1Fu) | ((c >> 5) & 0x7E0u) | ((c >> 8) & 0xF800u));
}

int open_display(int32_t width, int32_t height, int32_t depth_bits, int32_t pages, bool memory_only) {
  if (!memory_only || pages < 1) return -1;
  const int32_t bpp = (depth_bits + 7) / 8;
  if (bpp != 1 && bpp != 2 && bpp != 4) return -1;
  close_display();
  Image* page = allocate_image(width, height, bpp);
  if (page == nullptr) return -1;
  std::memset(row_address(page, 0), 0, static_cast<size_t>(page->pitch) * page->height);
  g_display = Display{};
  g_display.open = true;
  g_display.bytes_per_pixel = bpp;
  g_display.page = page;
  return 0;
}

void close_display() {
  if (g_display.page != nullptr) image_destroy(g_display.page);
  g_display = Display{};
}

bool display_open() { return g_display.open; }

Image* display_page() { return g_display.page; }

void pen_position(float* x, float* y) {
  *x = g_display.pen_x;
  *y = g_display.pen_y;
}

Image* image_create(int32_t width, int32_t height, uint32_t fill, int32_t depth_bits, bool default_fill) {
  if (!g_display.open) return nullptr;
  const int32_t bpp = depth_bits <= 0 ? g_display.bytes_per_pixel : (depth_bits + 7) / 8;
  if (bpp != 1 && bpp != 2 && bpp != 4) return nullptr;
  Image* image = allocate_image(width, height, bpp);
  if (image == nullptr) return nullptr;
  uint8_t* pixels = row_address(image, 0);
  const size_t bytes = static_cast<size_t>(image->pitch) * image->height;
  if (bpp == 4) {
    std::fill_n(reinterpret_cast<uint32_t*>(pixels), bytes / 4, default_fill ? kMaskColour32 : fill);
  } else if (bpp == 2) {
    std::fill_n(reinterpret_cast<uint16_t*>(pixels), bytes / 2, default_fill ? kMaskColour16 : colour_to_565(fill));
  } else {
    std::memset(pixels, default_fill ? 0 : static_cast<int>(fill & 0xFFu), bytes);
  }
  return image;
}

void image_destroy(Image* image) {
  if (image == nullptr) return;
  ::operator delete(image, std::align_val_t(16));
}

int image_info(const Image* image, ImageInfo* info) {
  if (image == nullptr) {
    *info = ImageInfo{-1, -1, -1, -1, nullptr, -1};
    return -1;
  }
  info->width = static_cast<int32_t>(image->width);
  info->height = static_cast<int32_t>(image->height);
  info->bytes_per_pixel = static_cast<int32_t>(image->bytes_per_pixel);
  info->pitch = static_cast<int32_t>(image->pitch);
  info->pixels = row_address(image, 0);
  info->size = kImageHeaderBytes + static_cast<int64_t>(image->height) * image->pitch;
  return 0;
}

void draw_line(Image* target, float x1, float y1, float x2, float y2, uint32_t colour, int kind,
               uint16_t style, int mode) {
  if (!g_display.open) return;
  if (mode == kSecondRelative) {
    x2 = x1 + x2;
    y2 = y1 + y2;
  } else if (mode == kFirstFromPen) {
    x1 = g_display.pen_x + x1;
    y1 = g_display.pen_y + y1;
  }
  g_display.pen_x = x2;
  g_display.pen_y = y2;
  Image* image = target != nullptr ? target : g_display.page;
  const Painter paint(image, colour);
  const int64_t px1 = round_coordinate(x1);
  const int64_t py1 = round_coordinate(y1);
  const int64_t px2 = round_coordinate(x2);
  const int64_t py2 = round_coordinate(y2);
  const int64_t left = std::min(px1, px2);
  const int64_t right = std::max(px1, px2);
  const int64_t top = std::min(py1, py2);
  const int64_t bottom = std::max(py1, py2);
  if (kind == kLineKind) {
    line_pixels(paint, px1, py1, px2, py2, style);
  } else if (kind == kFilledBox) {
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t y1c = std::min<int64_t>(bottom, paint.height - 1);
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t x1c = std::min<int64_t>(right, paint.width - 1);
    if (x0 > x1c) return;
    for (int64_t y = y0; y <= y1c; ++y) paint.run(y, x0, x1c);
  } else if (kind == kBoxOutline) {
    paint.clipped_run(top, left, right);
    paint.clipped_run(bottom, left, right);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t y1c = std::min<int64_t>(bottom, paint.height - 1);
    for (int64_t y = y0; y <= y1c; ++y) {
      if (left >= 0 && left < paint.width) paint.pixel(left, y);
      if (right >= 0 && right < paint.width) paint.pixel(right, y);
    }
  }
}

void fill_circle(Image* target, float cx, float cy, float radius, uint32_t colour) {
  if (!g_display.open || !(radius > 0.0f)) return;
  g_display.pen_x = cx;
  g_display.pen_y = cy;
  Image* image = target != nullptr ? target : g_display.page;
  const Painter paint(image, colour);
  const int64_t icx = round_coordinate(cx);
  const int64_t icy = round_coordinate(cy);
  const double a = std::min(static_cast<double>(radius), kRadiusLimit);
  const double b = a;

  if (g_row_stamps.size() < static_cast<size_t>(paint.height)) g_row_stamps.resize(paint.height, 0);
  if (++g_generation == 0) {
    std::fill(g_row_stamps.begin(), g_row_stamps.end(), 0);
    g_generation = 1;
  }
  auto span = [&](int64_t row, int64_t left, int64_t right) {
    if (row < 0 || row >= paint.height || right < 0 || left > paint.width - 1) return;
    if (g_row_stamps[row] == g_generation) return;
    g_row_stamps[row] = g_generation;
    paint.run(row, std::max<int64_t>(left, 0), std::min<int64_t>(right, paint.width - 1));
  };

  int64_t x_left = static_cast<int64_t>(static_cast<double>(icx) - a);
  int64_t x_right = static_cast<int64_t>(static_cast<double>(icx) + a);
  span(icy, x_left, x_right);

  // 128-bit so that r = a * b*b cannot overflow for any radius up to the limit;
  // for radii below 2^21 the values are those of 64-bit arithmetic.
  using i128 = __int128;
  const i128 aq = static_cast<int64_t>(a * a);
  const i128 bq = static_cast<int64_t>(b * b);
  i128 r = static_cast<i128>(a * static_cast<double>(bq));
  const i128 dxs = 2 * aq;
  const i128 dys = 2 * bq;
  i128 rx = 2 * r;
  i128 ry = 0;
  int64_t x = static_cast<int64_t>(a);
  int64_t y_low = icy;
  int64_t y_high = icy;
  while (x > 0) {
    if (r > 0) {
      ++y_low;
      --y_high;
      ry += dxs;
      r -= ry;
    }
    if (r <= 0) {
      --x;
      ++x_left;
      --x_right;
      rx -= dys;
      r += rx;
    }
    span(y_low, x_left, x_right);
    span(y_high, x_left, x_right);
    if (y_low > paint.height - 1 && y_high < 0) break;  // no row left to reach
  }
}

void set_pixel(Image* target, float x, float y, uint32_t colour) {
  if (!g_display.open) return;
  g_display.pen_x = x;
  g_display.pen_y = y;
  Image* image = target != nullptr ? target : g_display.page;
  const Painter paint(image, colour);
  const int64_t px = round_coordinate(x);
  const int64_t py = round_coordinate(y);
  if (paint.inside(px, py)) paint.pixel(px, py);
}

uint32_t read_pixel(const Image* target, float x, float y) {
  if (!g_display.open) return 0xFFFFFFFFu;
  const Image* image = target != nullptr ? target : g_display.page;
  const int64_t px = round_coordinate(x);
  const int64_t py = round_coordinate(y);
  if (px < 0 || py < 0 || px >= image->width || py >= image->height) return 0xFFFFFFFFu;
  const uint8_t* row = row_address(image, py);
  if (image->bytes_per_pixel == 4) {
    uint32_t v;
    std::memcpy(&v, row + px * 4, 4);
    return v;
  }
  if (image->bytes_per_pixel == 2) {
    uint16_t v;
    std::memcpy(&v, row + px * 2, 2);
    return v;
  }
  return row[px];
}

void draw_text(Image* target, float x, float y, std::string_view text, uint32_t colour) {
  if (!g_display.open) return;
  g_display.pen_x = x;
  g_display.pen_y = y;
  Image* image = target != nullptr ? target : g_display.page;
  const Painter paint(image, colour);
  const int64_t px = round_coordinate(x);
  const int64_t py = round_coordinate(y);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = kFont8x8[static_cast<uint8_t>(text[i])];
    const int64_t cell_x = px + 8 * static_cast<int64_t>(i);
    if (cell_x > paint.width - 1) break;
    for (int row = 0; row < 8; ++row) {
      for (int k = 0; k < 8; ++k) {
        if (((glyph[row] >> k) & 1u) && paint.inside(cell_x + k, py + row)) paint.pixel(cell_x + k, py + row);
      }
    }
  }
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
  if (g_display.lock_count > 0) --g_display.lock_count;
}

int display_lock_count() { return g_display.lock_count; }
