#include "driver/png_file.h"

#if !defined(POLYSNAP_NO_PNG)
#include <png.h>
#endif

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/text_escape.h"
#include "image/tga.h"
#include "platform/files.h"
#include "platform/input_file.h"

namespace {

#if !defined(POLYSNAP_NO_PNG)

// Speed first, as numbered frames are written by the hundred: deflate's
// fastest level and no filter. A 1920x1080 race picture takes 8.9 ms and
// 51 kB so; the Sub filter costs 25% more time for 10% less size, level 6
// twice the time for a third of the size, the adaptive filter choice four
// times the time (bench/png_bench.cpp).
constexpr int kCompressionLevel = 1;
constexpr int kFilters = PNG_FILTER_NONE;

constexpr size_t kSignatureBytes = 8;
// The most one chunk other than the pixels may take, and how many
// ancillary chunks are kept.
constexpr png_alloc_size_t kMaxChunkBytes = size_t{1} << 20;
constexpr png_uint_32 kMaxAncillaryChunks = 64;

// libpng's errors come back by longjmp to the frame that called setjmp, so
// the frames that call libpng hold plain values only; the message is kept
// for the one line a command shows.
struct PngErrors {
  char message[128] = "";
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// --- writing ---------------------------------------------------------------

void write_bytes(png_structp png, png_bytep data, size_t size) {
  if (!write_output(*static_cast<OutputFile*>(png_get_io_ptr(png)), data, size)) png_error(png, "write failed");
}

void flush_nothing(png_structp) {}

struct PngPicture {
  const ImageInfo* info;
  int colour_type;  // PNG_COLOR_TYPE_RGB_ALPHA, _RGB or _PALETTE
  std::array<png_color, 256> palette;
};

bool encode(OutputFile& out, const PngPicture& picture, PngErrors& errors) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const ImageInfo& image = *picture.info;
  png_set_write_fn(png, &out, write_bytes, flush_nothing);
  png_set_compression_level(png, kCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kFilters);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               picture.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (picture.colour_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
  png_write_info(png, info);
  if (picture.colour_type != PNG_COLOR_TYPE_PALETTE) png_set_bgr(png);
  // The image's fourth byte is dropped for RGB.
  if (picture.colour_type == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int32_t y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels + static_cast<size_t>(y) * static_cast<size_t>(image.pitch));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string png_save(const std::string& name, const Image* image, NameOrigin origin,
                     std::span<const uint8_t> palette) {
  ImageInfo info;
  if (image == nullptr || image_info(image, &info) != 0) return "no picture to write";
  PngPicture picture{&info, PNG_COLOR_TYPE_PALETTE, {}};
  if (info.bytes_per_pixel == 2) return "a 16-bit picture cannot be a PNG file (write a .tga name)";
  if (info.bytes_per_pixel == 4) {
    picture.colour_type = image_keeps_alpha(info) ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  } else {
    const Palette display = palette.empty() ? display_palette() : Palette{};
    const std::span<const uint8_t> map = palette.empty() ? std::span<const uint8_t>(display) : palette;
    // Every index has an entry, black past a shorter map: readers refuse an
    // index past the palette.
    for (size_t i = 0; i < std::min<size_t>(map.size() / 3, 256); ++i)
      picture.palette[i] = {map[3 * i + 2], map[3 * i + 1], map[3 * i]};
  }
  OutputFile out;
  if (!open_output(name, out, origin)) return output_refusal_text(name, out.problem);
  PngErrors errors;
  if (!encode(out, picture, errors)) {
    abandon_output(out);
    return "cannot write the PNG file";
  }
  if (!finish_output(out)) return output_refusal_text(name, out.problem);
  return "";
}

// --- reading ---------------------------------------------------------------

// Where the bytes come from: an open file, read as far as libpng asks, or
// memory.
struct PngSource {
  const InputFile* file;
  const uint8_t* data;
  size_t size;
  uint64_t offset;
  uint64_t next_chunk = kSignatureBytes;  // where the next chunk's length stands
};

void read_bytes(png_structp png, png_bytep out, size_t size) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  size_t got = 0;
  if (source->file != nullptr) {
    got = read_input(*source->file, static_cast<int64_t>(source->offset), out, size);
  } else if (source->offset < source->size) {
    got = std::min<size_t>(size, source->size - source->offset);
    std::memcpy(out, source->data + source->offset, got);
  }
  const uint64_t at = source->offset;
  source->offset += got;
  if (got != size) png_error(png, "the file is truncated");
  // libpng reads each chunk's length and type in one call, then allocates
  // what the length says for most chunks before it reads them: a length
  // that claims more than any such chunk can need is refused here, first.
  if (at == source->next_chunk && size >= 8) {
    const uint32_t length = static_cast<uint32_t>(out[0]) << 24 | static_cast<uint32_t>(out[1]) << 16 |
                            static_cast<uint32_t>(out[2]) << 8 | out[3];
    const bool pixels = std::memcmp(out + 4, "IDAT", 4) == 0;
    if (!pixels && length > kMaxChunkBytes) png_error(png, "a chunk claims more bytes than any picture needs");
    source->next_chunk = at + 12 + length;
  }
}

enum class ReadOutcome { ok, too_large, no_image, damaged };

struct PngRead {
  PngSource* source;
  PngErrors errors;
  Image* image = nullptr;  // the caller's to destroy, also after a failure
};

ReadOutcome decode(PngRead& read) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read.errors, on_error, on_warning);
  if (png == nullptr) return ReadOutcome::no_image;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return ReadOutcome::no_image;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return ReadOutcome::damaged;
  }
  png_set_read_fn(png, read.source, read_bytes);
  // Any header libpng can take reaches the check below, which tells the
  // reader's limit as the TGA reader does.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // A chunk's length is the file's word: one that claims gigabytes of text
  // is refused, not allocated. Nothing we read needs more than the palette
  // and its transparency; a picture's rows come through IDAT, which this
  // does not limit. Ancillary chunks are few and small in any real file.
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxAncillaryChunks);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width > kMaxPictureSide || height > kMaxPictureSide) {
    png_destroy_read_struct(&png, &info, nullptr);
    return ReadOutcome::too_large;
  }
  // Every colour type and depth becomes 8-bit blue, green, red, alpha.
  const png_byte colour_type = png_get_color_type(png, info);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_scale_16(png);
  if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");
  read.image = image_create_for_painting(static_cast<int32_t>(width), static_cast<int32_t>(height), 32);
  if (read.image == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    return ReadOutcome::no_image;
  }
  ImageInfo image;
  image_info(read.image, &image);
  for (int pass = 0; pass < passes; ++pass)
    for (int32_t y = 0; y < image.height; ++y)
      png_read_row(png, image.pixels + static_cast<size_t>(y) * static_cast<size_t>(image.pitch), nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return ReadOutcome::ok;
}

Image* png_load(PngSource& source, std::string* problem) {
  PngRead read{&source, {}, nullptr};
  const ReadOutcome outcome = decode(read);
  if (outcome == ReadOutcome::ok) return read.image;
  image_destroy(read.image);
  switch (outcome) {
    case ReadOutcome::too_large: *problem = tga_message(kTgaTooLarge); break;
    case ReadOutcome::no_image: *problem = tga_message(kTgaNoImageCreated); break;
    default: *problem = "damaged PNG file: " + escaped_message_text(read.errors.message); break;
  }
  return nullptr;
}

bool has_png_signature(const uint8_t* data, size_t size) {
  return size >= kSignatureBytes && png_sig_cmp(data, 0, kSignatureBytes) == 0;
}

#else
// A build without libpng (the Windows one): a PNG name is refused with one
// line, and a PNG file is told apart by its signature to be refused too.
constexpr size_t kSignatureBytes = 8;
constexpr const char* kNoPng = "PNG is not in this build (it needs libpng)";

struct PngSource {
  const InputFile* file;
  const uint8_t* data;
  size_t size;
  uint64_t offset;
  uint64_t next_chunk;
};

std::string png_save(const std::string& name, const Image* image, NameOrigin origin,
                     std::span<const uint8_t> palette) {
  (void)name;
  (void)image;
  (void)origin;
  (void)palette;
  return kNoPng;
}

Image* png_load(PngSource&, std::string* problem) {
  *problem = kNoPng;
  return nullptr;
}

bool has_png_signature(const uint8_t* data, size_t size) {
  static constexpr uint8_t kSignature[kSignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= kSignatureBytes && std::memcmp(data, kSignature, kSignatureBytes) == 0;
}
#endif

}  // namespace

bool is_png_name(std::string_view name) {
  constexpr std::string_view kExtension = ".png";
  if (name.size() < kExtension.size()) return false;
  const std::string_view end = name.substr(name.size() - kExtension.size());
  return std::equal(end.begin(), end.end(), kExtension.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

std::string save_picture(const std::string& name, const Image* image, NameOrigin origin,
                         std::span<const uint8_t> palette) {
  if (is_png_name(name)) return png_save(name, image, origin, palette);
  ImageInfo info;
  image_info(image, &info);
  if (info.bytes_per_pixel == 1) tga_save8(name, image, palette, origin);
  else if (info.bytes_per_pixel == 2) tga_save16(name, image, origin);
  else tga_save32(name, image, origin);
  return tga_status.code == kTgaOk ? "" : tga_failure_text(name);
}

Image* load_picture(const std::string& name, Palette* palette_out, std::string* problem) {
  InputFile file;
  uint8_t head[kSignatureBytes];
  if (!open_input(name, file) || !has_png_signature(head, read_input(file, 0, head, sizeof head))) {
    Image* image = tga_load(name, palette_out);
    if (image == nullptr) *problem = tga_status.message;
    return image;
  }
  PngSource source{&file, nullptr, 0, 0, kSignatureBytes};
  return png_load(source, problem);
}

Image* png_load_from_bytes(const uint8_t* data, size_t size, std::string* problem) {
  PngSource source{nullptr, data, size, 0, kSignatureBytes};
  return png_load(source, problem);
}
