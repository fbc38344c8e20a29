#include "image/tga_write.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "image/tga_encode.h"
#include "image/tga_format.h"
#include "raster/display.h"

namespace {

constexpr uint8_t kFooter[26] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

// The output under a temporary name beside the target; only a complete file
// is renamed over the target.
struct Output {
  // The library would ignore a size given without a buffer, so the buffer
  // is ours; it outlives the file, which is closed first.
  std::unique_ptr<char[]> buffer;
  std::FILE* file = nullptr;
  std::filesystem::path target;
  std::filesystem::path temp;
  bool target_existed = false;
  bool ok = true;
};

bool open_output(const std::string& file_name, Output* out) {
  std::error_code ec;
  std::filesystem::path target(file_name);
  if (std::filesystem::is_symlink(target, ec)) {
    const std::filesystem::path resolved = std::filesystem::canonical(target, ec);
    if (!ec) target = resolved;
  }
  out->target = target;
  out->target_existed = std::filesystem::exists(target, ec);
  if (out->target_existed) {
    // An existing target must be writable, as if it were truncated in place;
    // appending nothing leaves it untouched.
    std::FILE* probe = std::fopen(target.c_str(), "ab");
    if (probe == nullptr) return false;
    std::fclose(probe);
  }
  for (int n = 0; n < 100; ++n) {
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(n);
    std::FILE* f = std::fopen(temp.c_str(), "wbx");
    if (f != nullptr) {
      constexpr size_t kBufferBytes = 1 << 16;  // fewer, larger writes
      out->buffer.reset(new (std::nothrow) char[kBufferBytes]);
      if (out->buffer != nullptr) std::setvbuf(f, out->buffer.get(), _IOFBF, kBufferBytes);
      out->file = f;
      out->temp = temp;
      return true;
    }
    if (!std::filesystem::exists(temp, ec)) return false;  // not a name clash: cannot create
  }
  return false;
}

void write_bytes(Output* out, const void* bytes, size_t size) {
  if (out->ok && size > 0 && std::fwrite(bytes, 1, size, out->file) != size) out->ok = false;
}

void finish_output(Output* out) {
  if (std::fclose(out->file) != 0) out->ok = false;
  out->file = nullptr;
  std::error_code ec;
  if (out->ok && out->target_existed) {
    const std::filesystem::file_status st = std::filesystem::status(out->target, ec);
    if (!ec) std::filesystem::permissions(out->temp, st.permissions(), ec);
  }
  if (out->ok && std::rename(out->temp.c_str(), out->target.c_str()) != 0) out->ok = false;
  if (!out->ok) {
    std::filesystem::remove(out->temp, ec);
    tga_fail(kTgaWriteFailed);
  }
}

void write_image(const std::string& file_name, const uint8_t (&header)[kHeaderBytes],
                 std::span<const uint8_t> colour_map, const ImageInfo& info, uint32_t stored_bytes) {
  Output out;
  if (!open_output(file_name, &out)) {
    tga_fail(kTgaCreateFailed);
    return;
  }
  write_bytes(&out, header, kHeaderBytes);
  write_bytes(&out, colour_map.data(), colour_map.size());
  const uint32_t width = static_cast<uint32_t>(info.width);
  const auto bpp = static_cast<uint32_t>(info.bytes_per_pixel);
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[tga_row_capacity(width, stored_bytes)]);
  if (row == nullptr) out.ok = false;
  for (int32_t y = info.height - 1; y >= 0 && out.ok; --y) {
    const uint8_t* pixels = info.pixels + static_cast<size_t>(y) * static_cast<size_t>(info.pitch);
    write_bytes(&out, row.get(), tga_encode_row(pixels, width, bpp, stored_bytes, row.get()));
  }
  write_bytes(&out, kFooter, sizeof kFooter);
  finish_output(&out);
}

// Header of a writer: all zero but size and the fields given.
void base_header(uint8_t (&h)[kHeaderBytes], const ImageInfo& info, uint8_t image_type, uint8_t depth,
                 uint8_t descriptor) {
  std::memset(h, 0, kHeaderBytes);
  h[2] = image_type;
  put16(h + 12, static_cast<uint32_t>(info.width));
  put16(h + 14, static_cast<uint32_t>(info.height));
  h[16] = depth;
  h[17] = descriptor;
}

// Checks shared by the writers; false when the status already tells why.
bool writable_image(const Image* image, int32_t bytes_per_pixel, ImageInfo* info) {
  tga_reset_status();
  if (image == nullptr) {
    tga_fail(kTgaNoImage);
    return false;
  }
  image_info(image, info);
  if (info->bytes_per_pixel != bytes_per_pixel) {
    tga_fail(kTgaWrongDepth, static_cast<int16_t>(8 * bytes_per_pixel));
    return false;
  }
  if (static_cast<uint32_t>(info->width) > kMaxRow || static_cast<uint32_t>(info->height) > kMaxRow) {
    tga_fail(kTgaTooWide);
    return false;
  }
  return true;
}

bool any_translucent(const ImageInfo& info) {
  for (int32_t y = 0; y < info.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(info.pixels + static_cast<size_t>(y) * info.pitch);
    uint32_t all = 0xFFFFFFFFu;
    for (int32_t x = 0; x < info.width; ++x) all &= row[x];
    if ((all >> 24) != 0xFF) return true;
  }
  return false;
}

}  // namespace

void tga_save32(const std::string& file_name, const Image* image) {
  ImageInfo info;
  if (!writable_image(image, 4, &info)) return;
  const bool alpha = any_translucent(info);
  uint8_t header[kHeaderBytes];
  base_header(header, info, kTypeTrueColourRle, alpha ? 32 : 24, alpha ? 8 : 0);  // 8 alpha bits
  write_image(file_name, header, {}, info, alpha ? 4 : 3);
}

void tga_save(const std::string& file_name, const Image* image) { tga_save32(file_name, image); }

void tga_save16(const std::string& file_name, const Image* image) {
  ImageInfo info;
  if (!writable_image(image, 2, &info)) return;
  uint8_t header[kHeaderBytes];
  base_header(header, info, kTypeTrueColourRle, 16, 0);
  write_image(file_name, header, {}, info, 2);
}

void tga_save8(const std::string& file_name, const Image* image, std::span<const uint8_t> palette) {
  ImageInfo info;
  if (!writable_image(image, 1, &info)) return;
  Palette display;
  std::span<const uint8_t> map;
  if (palette.empty()) {
    for (int i = 0; i < 256; ++i) palette_get(i, &display[3 * i + 2], &display[3 * i + 1], &display[3 * i]);
    map = display;
  } else {
    map = palette.first(std::min<size_t>(palette.size() / 3, 65535) * 3);
  }
  uint8_t header[kHeaderBytes];
  base_header(header, info, kTypeMappedRle, 8, 0);
  header[1] = kColourMapPresent;
  put16(header + 5, static_cast<uint32_t>(map.size() / 3));
  header[7] = 24;
  write_image(file_name, header, map, info, 1);
}
