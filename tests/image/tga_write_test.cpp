/*
 * Tests the TGA writer at two levels. Single rows go through the packet encoder and are compared
 * with a slow reference encoder and with packet headers worked out by hand. Whole images of each
 * depth are then saved, their bytes inspected and the files loaded again. The failure tests check
 * that a refused or broken save leaves the old file and the directory as they were. Each save
 * replaces the shared tga_status, so it has to be read or copied before the next one.
 */
#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <random>

#include "image_test_support.h"

using namespace image_test;

namespace {

// The row encoder's rules walked literally, one pixel at a time: the
// reference the packet-at-a-time encoder must match byte for byte.
std::vector<uint8_t> reference_encode(const std::vector<uint32_t>& p, uint32_t stored) {
  std::vector<uint8_t> out;
  // Writes the low bytes of a pixel, lowest first: 0xFF0000AA stored in 3 bytes gives AA 00 00,
  // and the alpha is dropped.
  auto emit = [&](uint32_t v) {
    for (uint32_t i = 0; i < stored; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // In start, the pixel at x is compared with its neighbour but not consumed. In run and raw, k
  // counts the pixels before x that belong to the open packet and are not yet written.
  enum { start, run, raw } mode = start;
  const size_t w = p.size();
  size_t x = 0;
  size_t k = 0;
  uint32_t v = 0;
  while (x < w) {
    if (mode == start) {
      v = p[x];
      // The last pixel has no neighbour to compare with, so it goes out as a raw packet of one,
      // header 0.
      if (x == w - 1) {
        out.push_back(0);
        emit(v);
        return out;
      }
      k = 0;
      // x stays where it is, so the new state counts this pixel itself. That makes k at least 1
      // before a packet can close, and k - 1 below cannot wrap round.
      mode = p[x] == p[x + 1] ? run : raw;
    } else if (mode == run) {
      if (p[x] == v) {
        if (k < 128) {
          ++k;
          ++x;
        } else {
          // The run is full at 128 pixels, and the equal pixel at x is left for the next packet.
          // For 129 equal pixels this writes 255, then start finds one last pixel and writes 0.
          out.push_back(255);
          emit(v);
          mode = start;
        }
      } else {
        // A run header is the 0x80 flag plus the length less one, so two equal pixels give 127 + 2
        // = 0x81.
        out.push_back(static_cast<uint8_t>(127 + k));
        emit(v);
        mode = start;
      }
    } else {
      // A raw packet stops before a pair so that the pair can open a run. For A B C C C it closes
      // at x = 2 with k = 2, giving header 1, then A and B. The check on x keeps p[x + 1] inside
      // the row.
      if (x < w - 1 && p[x] == p[x + 1]) {
        out.push_back(static_cast<uint8_t>(k - 1));
        for (size_t i = x - k; i < x; ++i) emit(p[i]);
        mode = start;
      } else if (k < 128) {
        ++k;
        ++x;
      } else {
        // A full raw packet has header 127 and holds the 128 pixels just before x.
        out.push_back(127);
        for (size_t i = x - 128; i < x; ++i) emit(p[i]);
        mode = start;
      }
    }
  }
  // The row ended inside a packet, which is still to be written. Only an empty row gets here in
  // start, and it yields no bytes.
  if (mode == run) {
    out.push_back(static_cast<uint8_t>(127 + k));
    emit(v);
  } else if (mode == raw) {
    out.push_back(static_cast<uint8_t>(k - 1));
    for (size_t i = w - k; i < w; ++i) emit(p[i]);
  }
  return out;
}

// Runs the real encoder on one row: image_bytes is the width of a pixel in memory, stored its
// width in the file.
std::vector<uint8_t> encode(const std::vector<uint32_t>& p, uint32_t image_bytes, uint32_t stored) {
  std::vector<uint8_t> row;
  for (uint32_t v : p)
    for (uint32_t i = 0; i < image_bytes; ++i) row.push_back(static_cast<uint8_t>(v >> (8 * i)));
  std::vector<uint8_t> out(tga_row_capacity(static_cast<uint32_t>(p.size()), stored));
  // The encoder reads rows as whole pixels, so give it an aligned copy.
  std::vector<uint32_t> aligned((row.size() + 3) / 4);
  std::memcpy(aligned.data(), row.data(), row.size());
  // The encoder writes into a buffer of full capacity before resize cuts it to the length
  // returned.
  out.resize(tga_encode_row(reinterpret_cast<const uint8_t*>(aligned.data()), static_cast<uint32_t>(p.size()),
                            image_bytes, stored, out.data()));
  return out;
}

std::vector<uint32_t> distinct(size_t n) {
  std::vector<uint32_t> p(n);
  // Neighbours differ by 7, so no two are equal and the whole row is coded raw.
  for (size_t i = 0; i < n; ++i) p[i] = 0xFF000000u | static_cast<uint32_t>(i * 7 + 1);
  return p;
}

// Packet headers of an encoded row of 1-byte pixels, for readable checks.
std::vector<int> headers_of(const std::vector<uint8_t>& bytes, uint32_t stored) {
  std::vector<int> h;
  for (size_t i = 0; i < bytes.size();) {
    h.push_back(bytes[i]);
    // Steps over one packet: a run holds a single pixel of stored bytes, a raw packet one more
    // pixel than its header says. Header 0x01 with 4-byte pixels is 1 + 2 * 4 = 9 bytes long.
    i += 1 + (bytes[i] & 0x80 ? 1 : (bytes[i] + 1)) * stored;
  }
  return h;
}

}  // namespace

TEST(TgaEncodeRow, PacketBoundaries) {
  const uint32_t A = 0xFF0000AAu, B = 0xFF0000BBu, C = 0xFF0000CCu;
  struct Case {
    const char* name;
    std::vector<uint32_t> row;
    std::vector<int> headers;
  };
  // The headers are worked out by hand. For example, 200 distinct pixels split into 128 (0x7F) and
  // 72 (71), and 258 equal ones into 128, 128 and 2 (0x81).
  const std::vector<Case> cases = {
      {"128 equal", std::vector<uint32_t>(128, A), {0xFF}},
      {"129 equal", std::vector<uint32_t>(129, A), {0xFF, 0x00}},
      {"2 equal", {A, A}, {0x81}},
      {"one pixel", {A}, {0x00}},
      {"128 distinct", distinct(128), {127}},
      {"5 distinct", distinct(5), {4}},
      {"200 distinct", distinct(200), {0x7F, 71}},
      {"raw ends where a pair begins", {A, B, C, C, C}, {0x01, 0x82}},
      {"single before a pair", {A, B, B}, {0x00, 0x81}},
      {"run then single", {A, A, B}, {0x81, 0x00}},
      {"257 equal", std::vector<uint32_t>(257, A), {0xFF, 0xFF, 0x00}},
      {"258 equal", std::vector<uint32_t>(258, A), {0xFF, 0xFF, 0x81}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = encode(c.row, 4, 4);
    // The hand-made headers check the encoder without the reference; the next line then ties both
    // to the same bytes.
    EXPECT_EQ(headers_of(bytes, 4), c.headers);
    EXPECT_EQ(bytes, reference_encode(c.row, 4));
  }
  // The values follow their headers in stored order: A B C C C, 24-bit.
  EXPECT_EQ(encode({A, B, C, C, C}, 4, 3),
            (std::vector<uint8_t>{0x01, 0xAA, 0, 0, 0xBB, 0, 0, 0x82, 0xCC, 0, 0}));
}

// Rows from small alphabets give every mix of runs, raws and limits.
TEST(TgaEncodeRow, MatchesTheStateMachineOnRandomRows) {
  std::mt19937 rng(1234);
  struct Form {
    // Pixel width in memory and in the file, with a mask of the bits that may vary in a test row.
    uint32_t image_bytes, stored;
    uint32_t mask;
  };
  const Form forms[] = {{4, 4, 0xFFFFFFFFu}, {4, 3, 0x00FFFFFFu}, {2, 2, 0xFFFFu}, {1, 1, 0xFFu}};
  for (const Form& f : forms) {
    for (int trial = 0; trial < 400; ++trial) {
      // Some rows wider than the encoder's 4096-pixel scan window.
      const size_t w = trial % 50 == 0 ? 4000 + rng() % 5000 : 1 + rng() % 420;
      // One to four different values: with one the row is a single long run, with more the runs
      // are short and mixed with raw packets.
      const uint32_t alphabet = 1 + rng() % 4;
      std::vector<uint32_t> row(w);
      // When the alpha byte is not stored it is the same in every pixel, so pixels that differ in
      // memory also differ in the file.
      const uint32_t alpha = f.stored == 3 ? 0xFF000000u : 0;
      // The mask keeps values within the pixel's width. The reference compares whole 32-bit values
      // while the encoder sees only image_bytes of them, so bits above that width would make the
      // two disagree.
      for (auto& v : row) v = ((rng() % alphabet) * 0x01010101u & f.mask) | alpha;
      // Long stretches of one value, to cross the 128 limit.
      if (trial % 3 == 0) std::fill(row.begin() + w / 4, row.begin() + w / 2, row[0]);
      ASSERT_EQ(encode(row, f.image_bytes, f.stored), reference_encode(row, f.stored))
          << "bytes " << f.image_bytes << "/" << f.stored << " width " << w << " trial " << trial;
    }
  }
}

using TgaWrite = ImageTest;

// The whole file of an opaque "F", spelled out: 24 bits, rows bottom first.
TEST_F(TgaWrite, OpaqueImageIsTwentyFourBitRunLengthBottomUp) {
  Image* image = own(make_image32(6, 5, f_pixels()));
  tga_save32(path("f.tga"), image);
  ASSERT_EQ(tga_status.code, 0);
  EXPECT_EQ(tga_status.message, "");
  // Colours are stored blue first, so red is 00 00 FF.
  const std::vector<uint8_t> R = {0x00, 0x00, 0xFF}, B = {0xFF, 0x00, 0x00};
  // The 18-byte header: type 10 for run-length true colour, width 6, height 5, depth 24, and
  // descriptor 0 for no alpha bits and bottom-up rows.
  std::vector<uint8_t> want = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 5, 0, 24, 0};
  auto packet = [&](uint8_t header, const std::vector<uint8_t>& v) {
    want.push_back(header);
    want.insert(want.end(), v.begin(), v.end());
  };
  // The top row, written last, is five red pixels and one blue: 0x84 is a run of five, 0x00 a
  // single raw pixel.
  for (int row : {4, 3, 2, 1, 0}) {
    if (row == 0) packet(0x84, R), packet(0x00, B);        // FFFFF.
    else if (row == 2) packet(0x83, R), packet(0x81, B);   // FFFF..
    else packet(0x00, R), packet(0x84, B);                 // F.....
  }
  const char sig[] = "TRUEVISION-XFILE.";
  // The 26-byte footer starts with two 4-byte offsets, zero because there is no extension or
  // developer area. The signature's 18 bytes include its terminating NUL.
  want.insert(want.end(), 8, 0);
  want.insert(want.end(), sig, sig + 18);
  EXPECT_EQ(read_file(path("f.tga")), want);
}

TEST_F(TgaWrite, AnyAlphaBelowOpaqueMakesTheWholeFileThirtyTwoBit) {
  struct Case {
    uint32_t pixel;  // replaces one pixel of an opaque F
    uint8_t depth, descriptor;
  };
  // The pixels are fully opaque, one step below opaque, and fully transparent. Descriptor 8 gives
  // the number of alpha bits.
  for (const Case& c : {Case{0xFFFF0000u, 24, 0}, Case{0xFE123456u, 32, 8}, Case{0x00FF00FFu, 32, 8}}) {
    std::vector<uint32_t> p = f_pixels();
    p[3 * 6 + 4] = c.pixel;
    Image* image = own(make_image32(6, 5, p));
    tga_save(path("a.tga"), image);
    ASSERT_EQ(tga_status.code, 0);
    const std::vector<uint8_t> bytes = read_file(path("a.tga"));
    EXPECT_EQ(bytes[16], c.depth);
    EXPECT_EQ(bytes[17], c.descriptor);
    Image* back = own(tga_load(path("a.tga"), nullptr));
    ASSERT_NE(back, nullptr);
    // The colour under a zero alpha must survive as well: 0x00FF00FF comes back unchanged.
    EXPECT_EQ(pixels_of<uint32_t>(back), p);
  }
}

TEST_F(TgaWrite, EightBitFilesCarryTheirColourMap) {
  // Three rows of four: 0 1 2 2, then 2 1 0 0, then 1 2 1 1. Index 2 lies past the two palette
  // entries saved below, yet it is stored and read back as it is.
  const std::vector<uint8_t> indices = {0, 1, 2, 2, 2, 1, 0, 0, 1, 2, 1, 1};
  Image* image = own(make_image<uint8_t>(8, 4, 3, indices));
  // Two whole entries; a stray byte beyond them is not written.
  const std::vector<uint8_t> palette = {1, 2, 3, 4, 5, 6, 9};
  tga_save8(path("p.tga"), image, palette);
  ASSERT_EQ(tga_status.code, 0);
  std::vector<uint8_t> bytes = read_file(path("p.tga"));
  // A colour map is present (1), the type is 9 for run-length colour-mapped, and the map has 2
  // entries of 24 bits. The image is 4 by 3 with 8-bit pixels.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18),
            (std::vector<uint8_t>{0, 1, 9, 0, 0, 2, 0, 24, 0, 0, 0, 0, 4, 0, 3, 0, 8, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.begin() + 24), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  // Bottom row first: 1 2 1 1 is raw (1, 2) then run 1.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 29), (std::vector<uint8_t>{0x01, 1, 2, 0x81, 1}));

  Palette out{};
  Image* back = own(tga_load(path("p.tga"), &out));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(pixels_of<uint8_t>(back), indices);
  // The zero in seventh place shows that the stray 9 did not reach the file's map.
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 7), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0}));

  // An empty palette takes all 256 entries of the display palette, which the
  // 32-bit mode reads as black.
  tga_save8(path("d.tga"), image, {});
  bytes = read_file(path("d.tga"));
  // The entry count is stored low byte first, so 256 is the bytes 0 and 1.
  EXPECT_EQ(bytes[5] | bytes[6] << 8, 256);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.begin() + 18 + 768), std::vector<uint8_t>(768, 0));
  EXPECT_EQ(bytes.size(), 18u + 768u + 3u * 5u + 26u);  // three rows of raw 2 + run 2
}

TEST_F(TgaWrite, SixteenBitFilesStoreOneFiveFiveFive) {
  // 5-6-5 in memory; in the file the attribute bit is set and green keeps
  // its top five bits. Read back, each is the 5-5-5 colour with green's low
  // bit clear.
  struct Case {
    uint16_t pixel, stored;
  };
  // For 0x8421, red is 16, green 33 and blue 1. Green drops to 16, and with the attribute bit the
  // result is 0x8000 + 0x4000 + 0x0200 + 1 = 0xC201. In 0x0020 only green's low bit is set, so
  // nothing but the attribute bit remains.
  const Case cases[] = {
      {0xFFFF, 0xFFFF}, {0x0000, 0x8000}, {0x001F, 0x801F}, {0xF800, 0xFC00},
      {0x07E0, 0x83E0}, {0x0020, 0x8000}, {0x0040, 0x8020}, {0x8421, 0xC201},
  };
  std::vector<uint16_t> pixels;
  for (const Case& c : cases) pixels.push_back(c.pixel);
  // All cases sit in one row, so their order in the file does not depend on row direction.
  Image* image = own(make_image<uint16_t>(16, static_cast<int>(pixels.size()), 1, pixels));
  tga_save16(path("s.tga"), image);
  ASSERT_EQ(tga_status.code, 0);
  const std::vector<uint8_t> bytes = read_file(path("s.tga"));
  EXPECT_EQ(bytes[2], 10);
  EXPECT_EQ(bytes[16], 16);
  EXPECT_EQ(bytes[17], 0);
  // Every neighbour differs, so the row is one raw packet.
  ASSERT_EQ(bytes[18], pixels.size() - 1);
  Image* back = own(tga_load(path("s.tga"), nullptr));
  ASSERT_NE(back, nullptr);
  const std::vector<uint16_t> read = pixels_of<uint16_t>(back);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Pixel data starts at byte 19, after the 18-byte header and the packet header, with the low
    // byte of each pixel first.
    EXPECT_EQ(bytes[19 + 2 * i] | bytes[20 + 2 * i] << 8, cases[i].stored);
    // 0xFFDF clears bit 5, the lowest of green's six bits.
    EXPECT_EQ(read[i], cases[i].pixel & 0xFFDF);
  }
  // The image written is left as it was.
  EXPECT_EQ(pixels_of<uint16_t>(image), pixels);
}

TEST_F(TgaWrite, RefusalsLeaveAnExistingFileAlone) {
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  write_file(path("x.tga"), old);
  Image* i8 = own(image_create(2, 2, 0, 8, false));
  Image* i16 = own(image_create(2, 2, 0, 16, false));
  Image* i32 = own(image_create(2, 2, 0, 32, false));
  // Sizes a TGA header cannot hold.
  Image* too_wide = own(image_create(65536, 1, 0, 32, false));
  // The header has 16 bits for each dimension, so 65536 is the first size that does not fit.
  Image* too_high = own(image_create(1, 65536, 0, 8, false));
  struct Case {
    const char* name;
    std::function<void()> save;
    int16_t code;
    const char* message;
  };
  const std::string file = path("x.tga");
  // Code 101 means no image, 102 a wrong depth and 105 too large a size. All cases aim at the same
  // existing file, so one that touched it would show at once.
  const std::vector<Case> cases = {
      {"32 none", [&] { tga_save32(file, nullptr); }, 101, "No image in buffer"},
      {"16 none", [&] { tga_save16(file, nullptr); }, 101, "No image in buffer"},
      {"8 none", [&] { tga_save8(file, nullptr, {}); }, 101, "No image in buffer"},
      {"32 of 8", [&] { tga_save32(file, i8); }, 102, "Not a 32bit image. Unsupported"},
      {"save of 16", [&] { tga_save(file, i16); }, 102, "Not a 32bit image. Unsupported"},
      {"16 of 32", [&] { tga_save16(file, i32); }, 102, "Not a 16bit image. Unsupported"},
      {"8 of 32", [&] { tga_save8(file, i32, {}); }, 102, "Not a 8bit image. Unsupported"},
      {"65536 wide", [&] { tga_save32(file, too_wide); }, 105, "Image is too large for a TGA file"},
      {"65536 high", [&] { tga_save8(file, too_high, {}); }, 105, "Image is too large for a TGA file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.save();
    EXPECT_EQ(tga_status.code, c.code);
    EXPECT_EQ(tga_status.message, c.message);
    EXPECT_EQ(read_file(file), old);
  }
  // Success after a failure clears the record.
  tga_save32(file, i32);
  EXPECT_EQ(tga_status.code, 0);
  EXPECT_EQ(tga_status.message, "");
}

TEST_F(TgaWrite, UncreatableTargetsFailWithCode103) {
  Image* image = own(make_image32(6, 5, f_pixels()));
  std::filesystem::create_directory(dir_ / "sub");
  // Two ways to fail before any data is written: the parent directory is missing, or the target is
  // itself a directory.
  for (const std::string& target : {path("missing/f.tga"), path("sub")}) {
    SCOPED_TRACE(target);
    tga_save32(target, image);
    EXPECT_EQ(tga_status.code, 103);
    EXPECT_EQ(tga_status.message, "Failed to create image file");
    EXPECT_STREQ(tga_status_reason(), target == path("sub")
                                          ? "output is neither a regular file, a character device nor a FIFO"
                                          : "output's directory does not exist");
    // Unlike the fixed reason above, this text is built from the target and names the missing
    // directory.
    EXPECT_EQ(tga_failure_text(target), target == path("sub")
                                            ? "output is neither a regular file, a character device nor a FIFO"
                                            : "directory " + path("missing/") + " does not exist");
  }
  // The writer's own reason stays with the status until the next outcome.
  tga_save32(path("ok.tga"), image);
  EXPECT_EQ(tga_status.refusal, OutputProblem::none);
  EXPECT_STREQ(tga_status_reason(), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "sub"));
  // No temporary file may be left in the directory, and the missing parent must not have been
  // created.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "sub"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

// A write cut short (here by a file size limit) keeps the old file and leaves
// nothing else behind.
TEST_F(TgaWrite, FailedWriteKeepsTheOldFileAndLeavesNoPartialOne) {
  std::mt19937 rng(7);
  std::vector<uint32_t> noise(128 * 128);
  // Random pixels hardly compress and have mixed alpha, so the file takes about 128 * 128 * 4 =
  // 65536 bytes, far over the limit set below.
  for (auto& v : noise) v = rng();
  Image* big = own(make_image32(128, 128, noise));
  Image* small = own(make_image32(6, 5, f_pixels()));
  tga_save32(path("keep.tga"), small);
  ASSERT_EQ(tga_status.code, 0);
  const std::vector<uint8_t> good = read_file(path("keep.tga"));

  struct sigaction ignore {}, previous{};
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write fails with an error that the writer can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit low = saved;
  // Only the soft limit is lowered, so the process can raise it again without special rights.
  low.rlim_cur = 10000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  tga_save32(path("keep.tga"), big);
  // The status is copied because the next save replaces it. The checks wait until limit and signal
  // handler are restored, so a failed one cannot leave the test early with the limit in force.
  const TgaStatus over_existing = tga_status;
  tga_save32(path("new.tga"), big);
  const TgaStatus over_nothing = tga_status;
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(over_existing.code, 104);
  EXPECT_EQ(over_existing.message, "Failed to write image file");
  EXPECT_EQ(over_nothing.code, 104);
  EXPECT_EQ(read_file(path("keep.tga")), good);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  // Neither new.tga nor a temporary file may remain.
  EXPECT_EQ(left, std::vector<std::string>{"keep.tga"});

  // Without the limit the same image replaces the old file.
  tga_save32(path("keep.tga"), big);
  // This shows that the limit, not the image, made the earlier saves fail.
  EXPECT_EQ(tga_status.code, 0);
  Image* back = own(tga_load(path("keep.tga"), nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(pixels_of<uint32_t>(back), noise);
}
