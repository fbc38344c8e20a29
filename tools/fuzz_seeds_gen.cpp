// Writes the seed corpora of the loader fuzz targets from readable records.
//
//   fuzz_seeds_gen [source-dir [corpus-dir]]
//
// The source directory (default: the current one) gives the example files;
// the seeds go to corpus-dir/<target> (default: source-dir/fuzz/corpus).
//
// The archive targets take two leading bytes, the paint job and the store
// fill (see fuzz/fuzz_car_archive.cpp), before the archive itself; the
// render and replay-frame targets frame their parts as their sources say.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/png_file.h"
#include "image/convert.h"
#include "image/tga.h"
#include "platform/input_file.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "tests/support/archive_builder.h"
#include "tests/support/image_builder.h"
#include "tests/support/race_builder.h"

namespace {

namespace fs = std::filesystem;

// The leading 3 matches the three values in the third list of each primitive, just as the 1 in
// triangle() and the 200 in many_paint_jobs() match theirs; change one and the other must follow.
ArchiveShape every_kind() {
  ArchiveShape s{3, {{512, 256, -1024}, {-3, 7, 100}, {300, -200, 5}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {}};
  // Kinds 1, 2, 3 and 5 list as many vertices as their number says, 11 lists two and 12 lists six,
  // while 0 and -7 list none. The vertex indices run from 0 to 5, so they stay inside the six
  // vertices above; the kind 5 entry takes its five out of order.
  s.primitives = {
      {1, 0x00, {1, 2, 3}, {2}},
      {2, 0x01, {4, 5, 6}, {0, 1}},
      {3, 0x05, {7, 8, 9}, {0, 1, 2}},
      {5, 0x81, {10, 11, 12}, {4, 0, 2, 1, 3}},
      {11, 0xFE, {13, 14, 15}, {3, 4}},
      {12, 0x02, {16, 17, 18}, {0, 1, 2, 3, 4, 5}},
      {0, 0x00, {19, 20, 21}, {}},
      {-7, 0x00, {22, 23, 24}, {}},
  };
  return s;
}

// A right triangle with legs of 9 in a plane of constant z. Callers that put several into one
// archive give each its own z, so the records differ in their bytes and can be told apart.
ArchiveShape triangle(int16_t z) { return ArchiveShape{1, {{0, 0, z}, {9, 0, z}, {0, 9, z}}, {{3, 0, {4}, {0, 1, 2}}}}; }

// One point whose value for job k is k itself, so the value a reader picks shows which job it
// used. The 200 values fit a byte, and the late_paint_job seed asks for 0x80, or 128, well inside
// them.
ArchiveShape many_paint_jobs() {
  std::vector<uint8_t> jobs(200);
  for (size_t k = 0; k < jobs.size(); ++k) jobs[k] = static_cast<uint8_t>(k);
  return ArchiveShape{200, {{0, 0, 0}}, {{1, 1, jobs, {0}}}};
}

// Callers pack two numbers into fill: one in the low two bits, the other shifted up by two. So 2 |
// (4 << 2) is 18 and 3 | (10 << 2) is 43, while a plain 1 leaves the upper number at zero.
std::vector<uint8_t> with_prefix(uint8_t paint_job, uint8_t fill, const std::vector<uint8_t>& archive) {
  std::vector<uint8_t> out{paint_job, fill};
  out.insert(out.end(), archive.begin(), archive.end());
  return out;
}

// Paint job, size bytes (one less than the size), the material text with its
// length, then the archive (see fuzz/fuzz_render.cpp).
std::vector<uint8_t> render_input(uint8_t paint_job, int width, int height, const std::vector<uint8_t>& text,
                                  const std::vector<uint8_t>& archive) {
  // Storing the size less one lets a byte cover 1 to 256: a width of 128 becomes 127 and a width
  // of 1 becomes 0. The text length goes low byte first, so 300 would be 0x2C, 0x01, and the text
  // must stay under 65,536 bytes for the archive's start to be found.
  std::vector<uint8_t> out{paint_job, static_cast<uint8_t>(width - 1), static_cast<uint8_t>(height - 1),
                           static_cast<uint8_t>(text.size() & 0xFF), static_cast<uint8_t>(text.size() >> 8)};
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), archive.begin(), archive.end());
  return out;
}

// Every pattern in turn, so that the example car meets each of them.
std::vector<uint8_t> patterned_materials() {
  std::string text;
  for (int k = 0; k < 48; ++k) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%02X%02X%02X", (k * 37) & 0xFF, (k * 91) & 0xFF, (k * 53) & 0xFF);
    text += colour;
    if (k % 8 != 0) {
      text += ' ';
      text += pattern_keyword(static_cast<uint8_t>(k % 8));
    }
    // Every third line ends in CR LF and the others in LF, so one text mixes both endings.
    text += k % 3 == 0 ? "\r\n" : "\n";
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Frame number, the first file's length, the first file, the second file
// (see fuzz/fuzz_replay_frames.cpp).
std::vector<uint8_t> frames_input(int32_t frame, const std::string& first, const std::string& second) {
  // The four bytes must exist before put_le32 fills them in place; what follows is appended behind
  // them. A frame of -5 is stored as FB FF FF FF.
  std::vector<uint8_t> out(4);
  put_le32(out, 0, frame);
  // Only the first file needs a length, low byte first, because the second runs to the end of the
  // input. An empty second file therefore adds nothing.
  out.push_back(static_cast<uint8_t>(first.size() & 0xFF));
  out.push_back(static_cast<uint8_t>(first.size() >> 8));
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

// Frame number, then per file: name length, name, 2-byte length, data; the
// length 0xFFFF makes a directory (see fuzz/fuzz_race_dir.cpp).
struct SeedFile {
  // Its length is written as one byte, so a name can have at most 255 characters.
  std::string name;
  // Has to stay shorter than 0xFFFF bytes, since that length is taken by the directory mark.
  std::string data;
  // False unless an entry sets it, so ordinary files can be listed with just a name and their
  // data.
  bool directory = false;
};

std::vector<uint8_t> race_dir_input(int32_t frame, const std::vector<SeedFile>& files) {
  std::vector<uint8_t> out(4);
  put_le32(out, 0, frame);
  for (const SeedFile& f : files) {
    out.push_back(static_cast<uint8_t>(f.name.size()));
    out.insert(out.end(), f.name.begin(), f.name.end());
    // The mark replaces the real length, so a directory entry should carry empty data: bytes
    // appended after it would have no length of their own.
    const size_t length = f.directory ? 0xFFFF : f.data.size();
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.insert(out.end(), f.data.begin(), f.data.end());
  }
  return out;
}

// Two bytes giving the track part's length, the track, then "stxlat.cfg"
// (see fuzz/fuzz_track.cpp).
std::vector<uint8_t> track_input(const std::string& track, std::string_view text) {
  // The text has no length because it takes whatever is left. An empty track gives two zero bytes
  // with the text straight after them, which is how the text_only seed is built.
  std::vector<uint8_t> out{static_cast<uint8_t>(track.size() & 0xFF), static_cast<uint8_t>(track.size() >> 8)};
  out.insert(out.end(), track.begin(), track.end());
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// The files our own writers make, and forms they do not make: uncompressed,
// top-down, packets across rows, a colour map with an offset and 32-bit
// entries, no footer. Named without the .tga ending, which the repository
// ignores.
using Seed = std::pair<std::string, std::vector<uint8_t>>;

// Five pictures go through the engine's own writers, which need the display open; the last three
// are laid out by hand as headers and packets. A display that cannot be opened ends the function
// with no seed added.
bool tga_seeds(std::vector<Seed>* seeds) {
  using namespace image_test;
  if (open_standard_display() != 0) return false;
  const std::string scratch = make_scratch_directory("ps_seeds_");
  bool ok = true;
  // Takes over the image: it is destroyed once saved, so each call must hand in a fresh one. The
  // save callbacks return nothing, so the outcome comes from tga_status, looked at before the next
  // save. One failure keeps ok false for good, and the reads after it are skipped.
  auto saved = [&](const char* name, Image* image, auto save) {
    const std::string path = scratch + "/" + name;
    save(path, image);
    image_destroy(image);
    std::vector<uint8_t> bytes;
    ok = ok && tga_status.code == 0 && read_file_bytes(path, bytes, SIZE_MAX);
    seeds->emplace_back(name, bytes);
  };
  const auto save32 = [](const std::string& p, Image* i) { tga_save32(p, i); };
  // Pixel 7 is the second one of the second row in a picture six wide. Its top byte, 0x80, lies
  // between the 00 and FF of the two colours passed in, so the seed also holds a middle value.
  std::vector<uint32_t> keyed = f_pixels(0xFFFF0000u, 0x00FF00FFu);
  keyed[7] = 0x80123456u;
  saved("f24", make_image32(6, 5, f_pixels()), save32);
  saved("f32", make_image32(6, 5, keyed), save32);
  // A TGA packet covers at most 128 pixels, so the first row, 140 of one colour, cannot fit a
  // single run and needs at least two, such as 128 and 12. The second row alternates two colours,
  // so no two neighbours are equal and there is no run to find.
  std::vector<uint32_t> wide(140 * 2, 0x00FF00FFu);
  for (int x = 0; x < 140; x += 2) wide[140 + x] = 0xFF00FF00u;  // a dithered row
  saved("runs", make_image32(140, 2, wide), save32);
  // Both rows of four mix equal neighbours with single pixels: two equal then two different, and
  // one different then three equal.
  saved("s16", make_image<uint16_t>(16, 4, 2, {0xF800, 0xF800, 0x07E0, 0x001F, 1, 2, 2, 2}),
        [](const std::string& p, Image* i) { tga_save16(p, i); });
  // The rows are 0 1 2, 2 2 1 and 0 0 0, so the three 2s are neighbours in memory but lie on two
  // rows. The map holds three colours in nine bytes, enough for the indices 0 to 2.
  saved("i8", make_image<uint8_t>(8, 3, 3, {0, 1, 2, 2, 2, 1, 0, 0, 0}), [](const std::string& p, Image* i) {
    const std::vector<uint8_t> map = {0, 0, 0, 255, 255, 255, 0, 0, 255};
    tga_save8(p, i, map);
  });
  // The scratch files can go now because their bytes are already held in seeds, and the hand-made
  // pictures below need neither the files nor the display.
  remove_directory_tree(scratch);
  close_display();

  // Type 2 is uncompressed true colour. Descriptor 0x28 joins bit 5, rows from the top down, with
  // 8 in the low four bits, the number of alpha bits. The six words fill the 3 by 2 picture
  // exactly.
  TgaFile raw;
  raw.image_type = 2;
  raw.width = 3;
  raw.height = 2;
  raw.descriptor = 0x28;
  for (uint32_t v : {0x01020304u, 0xFF0000FFu, 0x00FF00FFu, 0x80808080u, 0xFFFFFFFFu, 0u}) put32(&raw.data, v);
  seeds->emplace_back("raw32_top_down", tga_bytes(raw));
  // Packet 0x84 repeats the pixel 1, 2, 3 five times, covering the first row and two pixels of the
  // second. Packet 0x03 then gives four literal pixels in twelve bytes, for the rest of the second
  // row and the third: 5 + 4 makes the 9 pixels of 3 by 3.
  TgaFile across;
  across.width = 3;
  across.height = 3;
  across.depth = 24;
  across.descriptor = 0;
  across.data = {0x84, 1, 2, 3, 0x03, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  across.footer = false;
  seeds->emplace_back("across_rows", tga_bytes(across));
  // Type 9 is run-length coded with a colour map. The map starts at index 250, so a pixel's entry
  // is its value less 250: packet 0x81 repeats 250 twice, and packet 0x01 gives 251 and 255, which
  // use entries 0, 1 and 5. The id text stands before the map in the file, so a reader has to step
  // over it to find the colours.
  TgaFile mapped;
  mapped.image_type = 9;
  mapped.depth = 8;
  mapped.descriptor = 0;
  mapped.map_type = 1;
  mapped.map_first = 250;
  mapped.map_length = 8;
  mapped.map_bits = 32;
  mapped.id = {'s', 'e', 'e', 'd'};
  for (int i = 0; i < 8; ++i) put32(&mapped.map, 0x11111111u * static_cast<uint32_t>(i));
  mapped.width = 2;
  mapped.height = 2;
  mapped.data = {0x81, 250, 0x01, 251, 255};
  seeds->emplace_back("map_offset", tga_bytes(mapped));
  return ok;
}

// The three kinds our PNG writer makes, and colour types, depths and
// chunks it does not.
#if defined(POLYSNAP_TEST_PNG)
bool png_seeds(std::vector<Seed>* seeds) {
  using namespace image_test;
  // As with the TGA seeds, the display has to be open before the first image is made and may close
  // only after the last one is saved.
  if (open_standard_display() != 0) return false;
  const std::string scratch = make_scratch_directory("ps_seeds_");
  const Palette levels = build_level_palette();
  bool ok = true;
  // An empty string from save_picture means success. After a failure the && skips later saves and
  // reads, but image_destroy still runs, so the images handed in are released either way.
  auto saved = [&](const char* name, Image* image) {
    const std::string path = scratch + "/" + name + ".png";
    ok = ok && save_picture(path, image, NameOrigin::typed, levels).empty();
    image_destroy(image);
    std::vector<uint8_t> bytes;
    ok = ok && read_file_bytes(path, bytes, SIZE_MAX);
    seeds->emplace_back(name, bytes);
  };
  saved("rgba", make_image32(6, 5, f_pixels(0xFFFF0000u, kClearColour32)));
  saved("rgb", make_image32(6, 5, f_pixels()));
  saved("palette", make_image<uint8_t>(8, 3, 3, {0, 1, 2, 200, 201, 202, 255, 254, 253}));
  remove_directory_tree(scratch);
  close_display();

  // Nine pixels of one bit need two bytes, so each row is a filter byte and two data bytes: 0, A5,
  // 80 and then 0, 5A, 00. Only the top bit of a row's second data byte is a pixel; the other
  // seven are padding.
  seeds->emplace_back("grey1", png_bytes(9, 2, 1, 0, {0, 0xA5, 0x80, 0, 0x5A, 0x00}));
  // A pixel takes four bytes, 16 bits of grey and 16 of alpha. The second row uses filter 1, which
  // adds the byte four places back: after FF FF 00 00, the stored 80 80 00 10 decodes to 7F 7F 00
  // 10.
  seeds->emplace_back("grey_alpha16", png_bytes(2, 2, 16, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0xFF, 0xFF, 0, 0, 0x80, 0x80, 0, 0x10}));
  // The tRNS chunk has two values for three colours. PNG treats the missing ones as opaque, so the
  // alphas are 0, 128 and 255.
  seeds->emplace_back("palette_trns", png_bytes(3, 1, 8, 3, {0, 0, 1, 2},
                                                {{"PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255}}, {"tRNS", {0, 128}}}));
  // The chunk's data is the keyword k, a NUL and the text v, the shortest form with both parts
  // filled.
  seeds->emplace_back("text_chunk", png_bytes(1, 1, 8, 2, {0, 1, 2, 3}, {{"tEXt", {'k', 0, 'v'}}}));
  return ok;
}
#endif

// Copies by range and not as a C string, so zero bytes inside an archive are kept.
std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The error from create_directories is left aside because a folder that could not be made shows up
// as a failed write just below; passing error also keeps that call from throwing a filesystem
// error.
bool write(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (write_bytes_file((dir / name).string(), bytes)) return true;
  std::fprintf(stderr, "fuzz_seeds_gen: cannot write %s\n", (dir / name).string().c_str());
  return false;
}

// The example files the seeds start from.
struct Examples {
  std::vector<uint8_t> car;
  std::vector<uint8_t> defmat;
};

bool read_examples(const fs::path& root, Examples* examples) {
  // Both files are needed, and the message names the pair, whichever of them could not be read.
  if (read_file_bytes((root / "examples/car.3sh").string(), examples->car, SIZE_MAX) &&
      read_file_bytes((root / "examples/defmat.txt").string(), examples->defmat, SIZE_MAX))
    return true;
  std::fprintf(stderr, "fuzz_seeds_gen: %s holds no examples/car.3sh and examples/defmat.txt\n", root.string().c_str());
  return false;
}

// Archives more than one target takes.
struct Archives {
  std::vector<uint8_t> kinds;    // every kind of primitive, after a wall
  std::vector<uint8_t> outside;  // an entry whose offset lies past the end
  std::vector<uint8_t> cut;      // kinds, its last record cut short
  // Three entries, with the record of every kind between two plain triangles.
  std::vector<uint8_t> library;
};

Archives make_archives() {
  Archives a;
  // The wall comes first so that a reader looking for car1 has to get past another record.
  a.kinds = archive_of_shapes({"wall", "car1"}, {triangle(3), every_kind()});
  a.outside = archive_of_shapes({"car1", "tree"}, {triangle(1), triangle(2)});
  // Overwrites an offset in the finished archive with 1,048,576, far more than two triangle
  // records take up. The rest of the archive stays as it was built.
  put_le32(a.outside, archive_offset_position(2, 2), 1 << 20);
  // Copies all but the last 9 bytes, so kinds has to be built before this line. The header still
  // describes the full archive.
  a.cut.assign(a.kinds.begin(), a.kinds.end() - 9);
  a.library = archive_of_shapes({"a", "b", "car1"}, {triangle(1), every_kind(), triangle(40)});
  return a;
}

// One text with CR LF, lone CR and lone LF endings, blank lines, lower-case digits, a keyword with
// no space before it, colours of three and twelve digits, and a last line with no ending. Two
// targets get these same bytes.
constexpr std::string_view kMixedLineEnds =
    "FF8040 grate\r\nff8040GRATE\r0000FF  iglass  \n\n00FF00 glass2\n\r  \tF00 grate\n123456789ABC trans";

// In `ok &= write(...)` the call runs even when ok is already false, so one failed file does not
// stop the rest; `ok = ok && write(...)` would.
bool write_archive_seeds(const fs::path& corpus, const Examples& ex, const Archives& a) {
  const fs::path archives = corpus / "car_archive";
  bool ok = true;
  ok &= write(archives, "every_kind", with_prefix(2, 0, a.kinds));
  ok &= write(archives, "example_car", with_prefix(3, 0, ex.car));
  // Well formed but without an entry called car1, unlike the other archives in this group.
  ok &= write(archives, "no_car", with_prefix(1, 0, archive_of_shapes({"wall"}, {triangle(0)})));
  ok &= write(archives, "offset_outside", with_prefix(1, 0, a.outside));
  ok &= write(archives, "cut_short", with_prefix(1, 0, a.cut));
  ok &= write(archives, "late_paint_job", with_prefix(0x80, 0, archive_of_shapes({"car1"}, {many_paint_jobs()})));
  ok &= write(archives, "vertices_nearly_full", with_prefix(1, 2 | (4 << 2), a.kinds));
  ok &= write(archives, "primitives_nearly_full", with_prefix(1, 3 | (10 << 2), a.kinds));
  ok &= write(archives, "shapes_full", with_prefix(1, 1, a.kinds));

  // This target gets the same two-byte prefix, and some of the same archives, as the one above.
  const fs::path libraries = corpus / "shape_library";
  ok &= write(libraries, "three", with_prefix(1, 0, a.library));
  ok &= write(libraries, "example_car", with_prefix(2, 0, ex.car));
  ok &= write(libraries, "broken_entries", with_prefix(1, 0, a.outside));
  ok &= write(libraries, "cut_short", with_prefix(1, 0, a.cut));
  ok &= write(libraries, "shapes_nearly_full", with_prefix(1, 1 | (1 << 2), a.library));
  ok &= write(libraries, "vertices_nearly_full", with_prefix(1, 2 | (2 << 2), a.library));
  return ok;
}

bool write_material_seeds(const fs::path& corpus, const Examples& ex) {
  const fs::path texts = corpus / "materials";
  const std::vector<uint8_t> mixed(kMixedLineEnds.begin(), kMixedLineEnds.end());
  bool ok = true;
  // The text goes in bare here, while the file_readers seeds put a paint job byte before the same
  // text.
  ok &= write(texts, "example_defmat", ex.defmat);
  ok &= write(texts, "line_ends", mixed);
  return ok;
}

// The same bytes read from a file and from memory (one paint job byte first).
bool write_file_reader_seeds(const fs::path& corpus, const Examples& ex, const Archives& a) {
  const fs::path file_readers = corpus / "file_readers";
  // One byte, not the two of with_prefix(), so seeds cannot be swapped between those targets
  // without shifting the archive by a byte.
  const auto paint_job_then = [](uint8_t paint_job, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out{paint_job};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  };
  bool ok = true;
  ok &= write(file_readers, "example_car", paint_job_then(3, ex.car));
  ok &= write(file_readers, "library", paint_job_then(1, a.library));
  ok &= write(file_readers, "offset_outside", paint_job_then(2, a.outside));
  ok &= write(file_readers, "example_defmat", paint_job_then(1, ex.defmat));
  ok &= write(file_readers, "line_ends",
              paint_job_then(1, std::vector<uint8_t>(kMixedLineEnds.begin(), kMixedLineEnds.end())));
  return ok;
}

bool write_render_seeds(const fs::path& corpus, const Examples& ex, const Archives& a) {
  const fs::path renders = corpus / "render";
  const std::vector<uint8_t> patterns = patterned_materials();
  // Here the record stands alone as car1, with no wall before it as in a.kinds.
  const std::vector<uint8_t> every_kind_car = archive_of_shapes({"car1"}, {every_kind()});
  bool ok = true;
  ok &= write(renders, "example_car", render_input(3, 64, 40, ex.defmat, ex.car));
  // The smallest size, stored as two zero bytes; the next two seeds stretch one side to 128 and
  // keep the other at 1.
  ok &= write(renders, "one_pixel", render_input(1, 1, 1, ex.defmat, ex.car));
  ok &= write(renders, "one_row", render_input(2, 128, 1, ex.defmat, ex.car));
  ok &= write(renders, "one_column", render_input(4, 1, 128, ex.defmat, ex.car));
  ok &= write(renders, "patterns", render_input(1, 96, 60, patterns, ex.car));
  ok &= write(renders, "every_kind", render_input(2, 48, 48, patterns, every_kind_car));
  // An empty text leaves both length bytes zero, so the archive begins right after the five-byte
  // header.
  ok &= write(renders, "no_materials", render_input(5, 32, 20, {}, ex.car));
  ok &= write(renders, "cut_short", render_input(1, 32, 20, ex.defmat, a.cut));
  return ok;
}

bool write_frame_seeds(const fs::path& corpus) {
  const fs::path frames = corpus / "replay_frames";
  const std::string moving = frame_file_bytes({{32768, 0, 32768, 0, 0, 0},
                                               {40000, 2000, 36000, 128, 16, -16},
                                               {50000, 4000, 40000, 256, -32, 32}});
  const std::string other = frame_file_bytes({{20000, 0, 30000, 512, 0, 0}, {21000, 0, 31000, 600, 0, 0}});
  // Neighbouring records jump between the limits of their types. The step from INT32_MIN to
  // INT32_MAX is 4,294,967,295, which does not fit in 32 signed bits, so arithmetic between frames
  // meets its extremes.
  const std::string extreme = frame_file_bytes({{INT32_MIN, INT32_MAX, INT32_MAX, INT16_MIN, INT16_MAX, INT16_MIN},
                                                {INT32_MAX, INT32_MIN, INT32_MIN, INT16_MAX, INT16_MIN, INT16_MAX}});
  bool ok = true;
  ok &= write(frames, "moving", frames_input(1, moving, other));
  // Frame 1000 lies far beyond the three and two records given.
  ok &= write(frames, "past_the_end", frames_input(1000, moving, other));
  ok &= write(frames, "negative_frame", frames_input(-5, moving, other));
  // Keeps at most the first 400 bytes, and the second file is empty.
  ok &= write(frames, "short_record", frames_input(0, moving.substr(0, 400), ""));
  ok &= write(frames, "extreme", frames_input(1, extreme, moving));
  return ok;
}

// Argument lists, NUL between arguments.
bool write_command_seeds(const fs::path& corpus) {
  const fs::path commands = corpus / "command_line";
  // Writing | for NUL keeps the lists readable and avoids two traps: a literal converted to
  // string_view stops at its first NUL, and "\0" followed by a digit would be read as a longer
  // octal escape. "car.3sh|3" becomes two arguments with no NUL at the end, and no argument may
  // itself contain |.
  const auto arguments = [](std::string_view joined) {
    std::vector<uint8_t> out(joined.begin(), joined.end());
    for (uint8_t& c : out) {
      if (c == '|') c = 0;
    }
    return out;
  };
  bool ok = true;
  ok &= write(commands, "polysnap_size", arguments("car.3sh|3|640|480"));
  ok &= write(commands, "polysnap_shifted", arguments("car.3sh|&H140|-200"));
  ok &= write(commands, "help", arguments("--HELP"));
  ok &= write(commands, "polyscene_range",
              arguments("race1|scenery1.lib|scenery2.lib|--frames|0:199|-o|frames/scene.tga|--size|320x200"));
  ok &= write(commands, "polyscene_follow", arguments("race1|a.lib|--follow|2|--view|3|--no-panel|--frame|30"));
  ok &= write(commands, "polyscene_camera", arguments("race1|a.lib|--camera|15,-2.5,1e1,0.785,-0.2"));
  ok &= write(commands, "polyview_speed", arguments("--paused|--speed|0.5|--view|3|race1|a.lib|-o|shot.tga"));
  return ok;
}

// A track with its first and last rows laid, a diagonal of terrain and two
// odd tiles.
std::string seed_track() {
  // The braces zero the cells, so those not set below stay 0. Indices run from 1 to 30, with c
  // first.
  TrackCells cells{};
  for (int c = 1; c <= 30; ++c) {
    cells.tile[c][1] = 7;
    cells.tile[c][30] = 15;
    cells.terrain[c][c] = 9;
  }
  // Set in rows 2 and 29, which the loop leaves alone, so these two tiles do not replace any of
  // the laid ones.
  cells.tile[1][2] = 10;
  cells.tile[30][29] = 30;
  return track_file_bytes(cells);
}

bool write_track_seeds(const fs::path& corpus, const std::string& track) {
  const fs::path tracks = corpus / "track";
  // Has lines for 7, 15, 9 and &H0A, which is 10 in hex, all of them numbers seed_track() uses.
  // Its tile 30 has no line, so the full seed also holds a number the text does not cover.
  const std::string_view tiles = "  7 : 45w;46z0.5r2  # road\n15: 200r2\n9:10;11;12z1.5D-1 r-3\n&H0A:3h\n";
  bool ok = true;
  ok &= write(tracks, "full", track_input(track, tiles));
  ok &= write(tracks, "text_only", track_input("", tiles));
  const std::string_view names = "DRIVER1.RPL:\nname = Comet\n  two.rpl :NAME= Blaze nobody:\nname=again\n name = early\n";
  // This target takes the text as it is, with no length or track before it.
  ok &= write(corpus / "players_cfg", "basic", std::vector<uint8_t>(names.begin(), names.end()));
  return ok;
}

bool write_race_seeds(const fs::path& corpus, const std::string& track) {
  const fs::path races = corpus / "race_dir";
  // Stored under stabcd.3sh, which is "st" and the replay code ABCD in lower case. No file is
  // given for the code WXYZ, so the basic seed has one car with a shape and one without.
  const std::string small_car = as_text(archive_of_shapes({"body", "car1"}, {triangle(2), triangle(5)}));
  const std::string two_frames = frame_file_bytes({{30000, 0, 30000, 100, 0, 0}, {31000, 500, 30500, 120, 8, -8}});
  bool ok = true;
  // Names that belong together differ in case, such as A.RPL with a.bin and b.rpl with B.BIN.
  // B.BIN is cut to at most 500 bytes, and d.rpl is a directory in spite of its ending.
  ok &= write(races, "basic",
              race_dir_input(0, {{"A.RPL", replay_file_bytes("ABCD", 0)},
                                 {"b.rpl", replay_file_bytes("WXYZ", 3)},
                                 {"a.bin", two_frames},
                                 {"B.BIN", frame_record_bytes({}, 0x11).substr(0, 500)},
                                 {"t.TRK", track},
                                 {"STXLAT.CFG", "7: 45w\n15:200r2\n0:;\n"},
                                 {"players.cfg", "A.RPL:\nname = One\n"},
                                 {"stabcd.3sh", small_car},
                                 {"d.rpl", "", true}}));
  // Frame 7 is asked of a file with three records, next to a replay with no bytes at all.
  ok &= write(races, "late_frame", race_dir_input(7, {{"x.rpl", ""}, {"X.bin", frame_file_bytes({{}, {}, {}})}}));
  // Listed names whose backslashes once became "/" and reached outside.
  ok &= write(races, "backslash_names",
              race_dir_input(1, {{"\\..\\..\\outside\\other.trk", track},
                                 {"\\..\\key.rpl", replay_file_bytes("ABCD", 0)},
                                 {"\\..\\key.bin", two_frames},
                                 {"sub\\players.cfg", "\\..\\key.rpl:\nname = Far\n"},
                                 {"stabcd.3sh", small_car}}));
  // Car codes that could name a path, and the files they would reach.
  ok &= write(races, "odd_car_codes",
              race_dir_input(0, {{"p1.rpl", replay_file_bytes("/../", 0)},
                                 {"p2.rpl", replay_file_bytes("\\..\\", 1)},
                                 {"p3.rpl", replay_file_bytes("a\nb\n", 2)},
                                 {"p4.rpl", replay_file_bytes("\x1b[2J", 3)},
                                 {"p5.rpl", replay_file_bytes(std::string_view("\0..\0", 4), 4)},
                                 {".3SH", small_car},
                                 {"ST\\..\\.3SH", small_car},
                                 {"players.cfg", "p1.rpl:\nname = Big Red\x1b[2J\n"}}));
  return ok;
}

// A picture reader's seeds, which its writers made: false, with one line,
// when they failed.
bool write_picture_seeds(const fs::path& dir, bool (*make)(std::vector<Seed>*), const char* writers) {
  // Pictures made before a failure are still written, but the result stays false. When the display
  // could not be opened the list is empty and only the message appears.
  std::vector<Seed> pictures;
  bool ok = make(&pictures);
  if (!ok) std::fprintf(stderr, "fuzz_seeds_gen: the %s failed\n", writers);
  for (const auto& [name, bytes] : pictures) ok &= write(dir, name, bytes);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Too many arguments print the same usage text as --help but exit with 1. The help option counts
  // only when it is the sole argument.
  if (argc > 3 || (argc == 2 && std::strcmp(argv[1], "--help") == 0)) {
    std::printf("Usage: fuzz_seeds_gen [source-dir [corpus-dir]]\nWrites the seed corpora of the fuzz targets.\n");
    return argc > 3 ? 1 : 0;
  }
  const fs::path root = argc >= 2 ? fs::path(argv[1]) : fs::current_path();
  // Follows root, so giving only a source directory moves the output there as well.
  const fs::path corpus = argc == 3 ? fs::path(argv[2]) : root / "fuzz/corpus";
  Examples examples;
  // The groups below draw on these files, so the program stops here before it has written
  // anything.
  if (!read_examples(root, &examples)) return 1;
  // Built once and shared, so the groups that take these archives get identical bytes.
  const Archives archives = make_archives();
  const std::string track = seed_track();
  // Every group is written, whichever failed before it.
  bool ok = true;
  ok &= write_archive_seeds(corpus, examples, archives);
  ok &= write_material_seeds(corpus, examples);
  ok &= write_file_reader_seeds(corpus, examples, archives);
  ok &= write_render_seeds(corpus, examples, archives);
  ok &= write_frame_seeds(corpus);
  ok &= write_command_seeds(corpus);
  ok &= write_track_seeds(corpus, track);
  ok &= write_race_seeds(corpus, track);
  ok &= write_picture_seeds(corpus / "tga_load", tga_seeds, "TGA writers");
#if defined(POLYSNAP_TEST_PNG)
  ok &= write_picture_seeds(corpus / "png_load", png_seeds, "PNG writer");
#endif
  return ok ? 0 : 1;
}
