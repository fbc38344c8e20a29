// The least a 4096x2560 render can cost as a process: allocate and fill the
// picture, then write an eighth of its bytes to a file. Whole-process timings
// of polysnap are compared against this.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const size_t width = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4096;
  const size_t height = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2560;
  const std::string out = argc > 3 ? argv[3] : "floor.out";
  const size_t words = width * height;
  auto* pixels = static_cast<uint32_t*>(std::malloc(words * 4));
  if (pixels == nullptr) return 1;
  for (size_t i = 0; i < words; ++i) pixels[i] = 0x00FF00FFu;
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (f == nullptr) return 1;
  std::fwrite(pixels, 1, words * 4 / 8, f);
  std::fclose(f);
  std::free(pixels);
  return 0;
}
