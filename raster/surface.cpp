#include "raster/surface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "raster/font8x8.h"

namespace {

__extension__ typedef __int128 i128;  // products of 64-bit steps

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
// Coordinates far beyond any image are clamped so that the line walk below
// stays within 64-bit steps (and 128-bit products).
constexpr double kCoordinateLimit = 1152921504606846976.0;  // 2^60
// Radii beyond this are drawn at this radius: it keeps the circle's decision
// values (about radius^4) within 128 bits. No image comes near it.
constexpr double kRadiusLimit = 1073741824.0;  // 2^30

// Bytes per pixel for a depth in bits, 0 when the depth is refused.
int32_t depth_bytes(int32_t depth_bits) {
  const int64_t bytes = (static_cast<int64_t>(depth_bits) + 7) / 8;
  return bytes == 1 || bytes == 2 || bytes == 4 ? static_cast<int32_t>(bytes) : 0;
}

// malloc's alignment is enough for the 16-byte rows; calloc lets the display
// page start as untouched zero pages, which a run that never draws on it
// then never faults in.
// (Only the vector stores need it; a build without them takes any alignment.)
#if defined(__SSE2__)
static_assert(alignof(std::max_align_t) >= 16);
#endif

// A new image is written whole at once, so its pages are better mapped in
// one call than one fault each. Kernels without the call map them on first
// touch as before.
void prefault([[maybe_unused]] void* block, [[maybe_unused]] size_t size) {
#if defined(MADV_POPULATE_WRITE)
  constexpr size_t kWorthIt = size_t{1} << 20;
  if (size < kWorthIt) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
  const auto end = (reinterpret_cast<uintptr_t>(block) + size) / page * page;
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

Image* allocate_image(int32_t width, int32_t height, int32_t bytes_per_pixel, bool zeroed = false) {
  if (width < 1 || height < 1) return nullptr;
  const int64_t pitch = (static_cast<int64_t>(width) * bytes_per_pixel + 15) / 16 * 16;
  if (pitch > INT32_MAX) return nullptr;  // image_info reports it as a 32-bit number
  const int64_t size = kImageHeaderBytes + static_cast<int64_t>(height) * pitch;
  void* block = zeroed ? std::calloc(1, static_cast<size_t>(size)) : std::malloc(static_cast<size_t>(size));
  if (block == nullptr) return nullptr;
  if (!zeroed) prefault(block, static_cast<size_t>(size));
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

// n pixels of v from p. Every row starts on a 16-byte boundary, so after a
// short head the body is aligned vector stores: 32 bytes wide where the CPU
// has AVX, else 16. Plain std::fill_n stays far behind memset at -O2.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define POLYSNAP_VECTOR_FILL 1

template <typename T>
void fill_run_sse2(T* p, size_t n, T v) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  constexpr size_t kLane = 16 / sizeof(T);
  for (; n > 0 && (reinterpret_cast<uintptr_t>(p) & 15) != 0; --n) *p++ = v;
  const __m128i w = sizeof(T) == 4 ? _mm_set1_epi32(static_cast<int>(v)) : _mm_set1_epi16(static_cast<short>(v));
  auto* q = reinterpret_cast<__m128i*>(p);
  size_t blocks = n / kLane;
  for (; blocks >= 4; blocks -= 4, q += 4) {
    _mm_store_si128(q, w);
    _mm_store_si128(q + 1, w);
    _mm_store_si128(q + 2, w);
    _mm_store_si128(q + 3, w);
  }
  for (; blocks > 0; --blocks) _mm_store_si128(q++, w);
  p = reinterpret_cast<T*>(q);
  for (n %= kLane; n > 0; --n) *p++ = v;
}

template <typename T>
__attribute__((target("avx"))) void fill_run_avx(T* p, size_t n, T v) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  constexpr size_t kLane = 32 / sizeof(T);
  for (; n > 0 && (reinterpret_cast<uintptr_t>(p) & 31) != 0; --n) *p++ = v;
  __m256i w;
  if constexpr (sizeof(T) == 4) {
    w = _mm256_set1_epi32(static_cast<int>(v));
  } else {
    w = _mm256_set1_epi16(static_cast<short>(v));
  }
  auto* q = reinterpret_cast<__m256i*>(p);
  size_t blocks = n / kLane;
  for (; blocks >= 4; blocks -= 4, q += 4) {
    _mm256_store_si256(q, w);
    _mm256_store_si256(q + 1, w);
    _mm256_store_si256(q + 2, w);
    _mm256_store_si256(q + 3, w);
  }
  for (; blocks > 0; --blocks) _mm256_store_si256(q++, w);
  p = reinterpret_cast<T*>(q);
  for (n %= kLane; n > 0; --n) *p++ = v;
}

bool cpu_has_avx() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}

const bool g_has_avx = cpu_has_avx();
bool g_use_avx = g_has_avx;
#endif

template <typename T>
void fill_run(T* p, size_t n, T v) {
#if defined(POLYSNAP_VECTOR_FILL)
  if (n < 16) {
    for (; n > 0; --n) *p++ = v;
  } else if (g_use_avx) {
    fill_run_avx(p, n, v);
  } else {
    fill_run_sse2(p, n, v);
  }
#else
  std::fill_n(p, n, v);
#endif
}

// n pixels of the given width from p, the value already reduced to it.
void fill_pixels(uint8_t* p, size_t n, uint32_t bpp, uint32_t value) {
  if (bpp == 4) {
    fill_run(reinterpret_cast<uint32_t*>(p), n, value);
  } else if (bpp == 2) {
    fill_run(reinterpret_cast<uint16_t*>(p), n, static_cast<uint16_t>(value));
  } else {
    std::memset(p, static_cast<int>(value & 0xFFu), n);
  }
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

  // Columns x0..x1 of rows y0..y1, already clipped to the image. Whole rows
  // of an unpadded image are one run.
  void box(int64_t y0, int64_t y1, int64_t x0, int64_t x1) const {
    if (x1 < x0 || y1 < y0) return;
    const auto n = static_cast<size_t>(x1 - x0 + 1);
    if (x0 == 0 && x1 == width - 1 && image->pitch == width * bpp) {
      fill_pixels(row_address(image, y0), n * static_cast<size_t>(y1 - y0 + 1), bpp, value);
      return;
    }
    for (int64_t y = y0; y <= y1; ++y) fill_pixels(row_address(image, y) + x0 * bpp, n, bpp, value);
  }

  void clipped_run(int64_t y, int64_t x0, int64_t x1) const {
    if (y < 0 || y >= height) return;
    box(y, y, std::max<int64_t>(x0, 0), std::min<int64_t>(x1, width - 1));
  }
};

bool style_bit(uint16_t style, int64_t k) { return (style >> (15 - (k & 15))) & 1u; }

// The steps k in 0..n whose coordinate start + s*k lies in 0..limit-1.
void visible_steps(int64_t start, int64_t s, int64_t n, int64_t limit, int64_t* k0, int64_t* k1) {
  const int64_t lo = s > 0 ? -start : start - (limit - 1);
  const int64_t hi = s > 0 ? limit - 1 - start : start;
  *k0 = std::max<int64_t>(lo, 0);
  *k1 = std::min<int64_t>(hi, n);
}

// Ceiling of p / q for p >= 0, q > 0.
i128 ceil_div(i128 p, i128 q) { return (p + q - 1) / q; }

// A line along its major axis, steps 0..major, with the minor axis placed by
// Bresenham's error term started at 2*minor - major. After k steps the minor
// offset is floor((2*minor*k + major) / (2*major)), so the walk starts at the
// first step inside the target on both axes and stops after the last one:
// a line with a far-away end costs only what it crosses.
void walk_line(const Painter& paint, int64_t major_start, int64_t minor_start, int64_t major, int64_t minor,
               int64_t s_major, int64_t s_minor, int64_t major_limit, int64_t minor_limit, bool x_major,
               uint16_t style) {
  int64_t k0;
  int64_t k1;
  visible_steps(major_start, s_major, major, major_limit, &k0, &k1);
  // Offsets m inside the target on the minor axis, then the steps that give them:
  // offset >= m from k >= major*(2m-1) / (2*minor), offset <= m up to
  // k < major*(2m+1) / (2*minor).
  int64_t m0;
  int64_t m1;
  visible_steps(minor_start, s_minor, minor, minor_limit, &m0, &m1);
  if (m0 > m1) return;
  const i128 twice_minor = static_cast<i128>(2) * minor;
  if (m0 > 0) {
    const i128 first = ceil_div(static_cast<i128>(major) * (2 * m0 - 1), twice_minor);
    k0 = std::max(k0, static_cast<int64_t>(first));
  }
  const i128 last = ceil_div(static_cast<i128>(major) * (2 * m1 + 1), twice_minor) - 1;
  k1 = std::min(k1, static_cast<int64_t>(last));
  if (k0 > k1) return;

  const i128 twice_major = static_cast<i128>(2) * major;
  const i128 reach = twice_minor * k0;
  const auto m = static_cast<int64_t>((reach + major) / twice_major);
  auto e = static_cast<int64_t>(twice_minor - major + reach - twice_major * m);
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

void line_pixels(const Painter& paint, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint16_t style) {
  if (std::max(x1, x2) < 0 || std::min(x1, x2) > paint.width - 1 || std::max(y1, y2) < 0 ||
      std::min(y1, y2) > paint.height - 1)
    return;
  const int64_t dx = x2 >= x1 ? x2 - x1 : x1 - x2;
  const int64_t dy = y2 >= y1 ? y2 - y1 : y1 - y2;
  const int64_t sx = x2 >= x1 ? 1 : -1;
  const int64_t sy = y2 >= y1 ? 1 : -1;
  if (dy == 0 && style == kSolid) {
    paint.clipped_run(y1, std::min(x1, x2), std::max(x1, x2));
    return;
  }
  // Straight lines: the bounding-box test has already placed the fixed axis inside.
  int64_t k0;
  int64_t k1;
  if (dx == 0) {
    visible_steps(y1, sy, dy, paint.height, &k0, &k1);
    for (int64_t k = k0; k <= k1; ++k)
      if (style_bit(style, k)) paint.pixel(x1, y1 + sy * k);
  } else if (dy == 0) {
    visible_steps(x1, sx, dx, paint.width, &k0, &k1);
    for (int64_t k = k0; k <= k1; ++k)
      if (style_bit(style, k)) paint.pixel(x1 + sx * k, y1);
  } else if (dx >= dy) {
    walk_line(paint, x1, y1, dx, dy, sx, sy, paint.width, paint.height, true, style);
  } else {
    walk_line(paint, y1, x1, dy, dx, sy, sx, paint.height, paint.width, false, style);
  }
}

// The circle walk starts on the centre row at x = a and takes, per round, a
// row step while its decision value r is positive and then a column step
// while r is not. After i column and j row steps r has the closed form below,
// rising in i (over 0..ta) and falling in j. Hence the walk leaves row j at
// g(j), the first i with r(i, j) > 0, and enters row j + 1 at g(j), or one
// column further when r(g(j), j + 1) <= 0, that is when g(j + 1) > g(j). The
// first span on a row is the one that counts, so each row reached is drawn
// once from g(j - 1) and g(j), and only rows inside the target are visited.
struct CircleWalk {
  i128 aq;
  i128 bq;
  i128 r0;
  int64_t ta;  // column steps until the walk ends

  i128 value(int64_t i, int64_t j) const {
    return r0 - aq * j * (j + 1) + 2 * r0 * i - bq * i * (i + 1);
  }

  // g(j), given that r(i, j) <= 0 for every i below lo; ta when no i < ta has r > 0.
  int64_t leave(int64_t j, int64_t lo) const {
    if (lo >= ta || value(lo, j) > 0) return std::min(lo, ta);
    int64_t below = lo;  // r <= 0 here
    int64_t above = ta;  // r > 0 here, or the end of the walk
    for (int64_t step = 1; below + step < ta; step *= 2) {
      if (value(below + step, j) > 0) {
        above = below + step;
        break;
      }
      below += step;
    }
    while (above - below > 1) {
      const int64_t mid = below + (above - below) / 2;
      if (value(mid, j) > 0) {
        above = mid;
      } else {
        below = mid;
      }
    }
    return above;
  }

  // The last row step of the walk: the first j with g(j) = ta.
  int64_t last_row() const {
    int64_t lo = 0;  // g(0) = 0 < ta
    int64_t hi = 2 * ta + 2;
    while (value(ta - 1, hi) > 0) hi *= 2;
    while (hi - lo > 1) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (value(ta - 1, mid) > 0) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return hi;
  }
};

}  // namespace

int64_t round_coordinate(float v) {
  double d = v;
  if (std::isnan(d)) return 0;
  d = std::clamp(d, -kCoordinateLimit, kCoordinateLimit);
  return d > 0 ? static_cast<int64_t>(d + 0.5) : static_cast<int64_t>(d - 0.5);
}

void allow_wide_fill(bool allow) {
#if defined(POLYSNAP_VECTOR_FILL)
  g_use_avx = allow && g_has_avx;
#else
  (void)allow;
#endif
}

uint16_t colour_to_565(uint32_t c) {
  return static_cast<uint16_t>(((c >> 3) & 0x1Fu) | ((c >> 5) & 0x7E0u) | ((c >> 8) & 0xF800u));
}

int open_display(int32_t width, int32_t height, int32_t depth_bits, int32_t pages, bool memory_only) {
  if (!memory_only || pages < 1) return -1;
  const int32_t bpp = depth_bytes(depth_bits);
  if (bpp == 0) return -1;
  close_display();
  Image* page = allocate_image(width, height, bpp, true);
  if (page == nullptr) return -1;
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
  const int32_t bpp = depth_bits <= 0 ? g_display.bytes_per_pixel : depth_bytes(depth_bits);
  if (bpp == 0) return nullptr;
  Image* image = allocate_image(width, height, bpp);
  if (image == nullptr) return nullptr;
  const uint32_t value = bpp == 4   ? (default_fill ? kMaskColour32 : fill)
                         : bpp == 2 ? (default_fill ? kMaskColour16 : colour_to_565(fill))
                                    : (default_fill ? 0u : fill & 0xFFu);
  // The padding of each row takes the fill as well.
  const size_t bytes = static_cast<size_t>(image->pitch) * image->height;
  fill_pixels(row_address(image, 0), bytes / static_cast<size_t>(bpp), static_cast<uint32_t>(bpp), value);
  return image;
}

void image_destroy(Image* image) {
  if (image == nullptr) return;
  std::free(image);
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

void draw_line(Image* target, float x1, float y1, float x2, float y2, uint32_t colour, int kind, uint16_t style,
               int mode) {
  if (!g_display.open) return;
  // The sums are taken in float, as the coordinates arrive.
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
  const int64_t x0 = std::max<int64_t>(left, 0);
  const int64_t x1c = std::min<int64_t>(right, paint.width - 1);
  const int64_t y0 = std::max<int64_t>(top, 0);
  const int64_t y1c = std::min<int64_t>(bottom, paint.height - 1);
  if (kind == kLineKind) {
    line_pixels(paint, px1, py1, px2, py2, style);
  } else if (kind == kFilledBox) {
    paint.box(y0, y1c, x0, x1c);
  } else if (kind == kBoxOutline) {
    paint.clipped_run(top, left, right);
    paint.clipped_run(bottom, left, right);
    for (const int64_t column : {left, right}) {
      if (column >= 0 && column < paint.width)
        for (int64_t y = y0; y <= y1c; ++y) paint.pixel(column, y);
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
  // The set-up is in double precision from the float radius, then truncated.
  const double a = std::min(static_cast<double>(radius), kRadiusLimit);
  const double b = a;
  const auto x_left = static_cast<int64_t>(static_cast<double>(icx) - a);
  const auto x_right = static_cast<int64_t>(static_cast<double>(icx) + a);
  auto span = [&](int64_t row, int64_t left, int64_t right) {
    if (row < 0 || row > paint.height - 1 || right < 0 || left > paint.width - 1) return;
    paint.box(row, row, std::max<int64_t>(left, 0), std::min<int64_t>(right, paint.width - 1));
  };
  span(icy, x_left, x_right);

  CircleWalk walk;
  walk.aq = static_cast<int64_t>(a * a);
  walk.bq = static_cast<int64_t>(b * b);
  walk.r0 = static_cast<i128>(a * static_cast<double>(walk.bq));
  walk.ta = static_cast<int64_t>(a);
  if (walk.ta == 0) return;
  const int64_t last = walk.last_row();

  // Row steps j whose row icy + j or icy - j lies inside the target.
  auto rows = [&](int64_t j0, int64_t j1) {
    j0 = std::max<int64_t>(j0, 1);
    j1 = std::min(j1, last);
    if (j0 > j1) return;
    int64_t g_prev = walk.leave(j0 - 1, 0);
    for (int64_t j = j0; j <= j1; ++j) {
      const int64_t g = walk.leave(j, g_prev);
      const int64_t i = g > g_prev ? g_prev + 1 : g_prev;
      span(icy + j, x_left + i, x_right - i);
      span(icy - j, x_left + i, x_right - i);
      g_prev = g;
    }
  };
  const int64_t below0 = -icy;
  const int64_t below1 = paint.height - 1 - icy;
  const int64_t above0 = icy - (paint.height - 1);
  const int64_t above1 = icy;
  if (std::max(below0, above0) <= std::min(below1, above1) + 1) {
    rows(std::min(below0, above0), std::max(below1, above1));
  } else {
    rows(below0, below1);
    rows(above0, above1);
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
  if (py + 7 < 0 || py > paint.height - 1) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const int64_t cell_x = px + 8 * static_cast<int64_t>(i);
    if (cell_x > paint.width - 1) break;
    if (cell_x + 7 < 0) continue;
    const auto& glyph = kFont8x8[static_cast<uint8_t>(text[i])];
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
