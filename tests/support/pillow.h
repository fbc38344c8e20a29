// Pillow under Debian's own Python, the independent reader of the picture
// tests: the start of their scripts, and what its read gives back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/image/image_test_support.h"
#include "tests/support/optional_tool.h"

namespace image_test {

inline constexpr const char* kPython = "/usr/bin/python3";

// read(file, dump): the mode, size and RGBA bytes of a picture as Pillow
// opens it. A script goes on from here with its own commands.
inline constexpr const char* kPillowPrelude = R"PY(
import sys
from PIL import Image
def read(name, dump):
    im = Image.open(name)
    im.load()
    with open(dump, "wb") as out:
        out.write(("%s %d %d\n" % (im.mode, im.size[0], im.size[1])).encode())
        out.write(im.convert("RGBA").tobytes())
)PY";

struct PillowPicture {
  std::string mode;
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB
};

inline PillowPicture parse_pillow_dump(const std::vector<uint8_t>& dump) {
  PillowPicture seen;
  const auto newline = std::find(dump.begin(), dump.end(), '\n');
  std::istringstream head(std::string(dump.begin(), newline));
  head >> seen.mode >> seen.w >> seen.h;
  for (auto p = newline + 1; p + 3 < dump.end(); p += 4)
    seen.pixels.push_back(static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                          static_cast<uint32_t>(p[1]) << 8 | p[2]);
  return seen;
}

// A picture test that runs Pillow: the prelude and the test's own commands
// as one script in the scratch directory. Skips without Pillow.
class PillowTest : public ImageTest {
 protected:
  void start_pillow(const char* commands) {
    const std::string probe = std::string(kPython) + " -c 'import PIL' 2>/dev/null";
    POLYSNAP_SKIP_UNLESS(std::system(probe.c_str()) == 0,
                         std::string("needs ") + kPython + " with Pillow (Debian package python3-pil)");
    const std::string script = std::string(kPillowPrelude) + commands;
    write_file(path("pil.py"), std::vector<uint8_t>(script.begin(), script.end()));
  }

  void python(const std::string& args) {
    const std::string command = std::string(kPython) + " " + path("pil.py") + " " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  PillowPicture pillow_read(const std::string& file) {
    python("read " + file + " " + path("dump"));
    return parse_pillow_dump(read_file(path("dump")));
  }
};

}  // namespace image_test
