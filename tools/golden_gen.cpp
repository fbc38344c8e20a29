// Rewrites the golden pictures under tests/golden from the cases the golden
// test draws, after a change to the pictures has been checked by eye.
//
//   golden_gen SOURCE_DIR [NAME...]
//
// Without names every case is drawn; each line says what became of a file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/input_file.h"
#include "tests/support/archive_builder.h"
#include "tests/support/golden_cases.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::printf("Usage: golden_gen SOURCE_DIR [NAME...]\nRewrites tests/golden/<NAME>.tga for the named cases, or all.\n");
    return argc < 2 ? 1 : 0;
  }
  const std::string source = argv[1];
  std::vector<std::string> wanted(argv + 2, argv + argc);
  int status = 0;
  size_t matched = 0;
  for (const GoldenCase& c : golden_cases()) {
    bool named = wanted.empty();
    for (const std::string& w : wanted) named = named || w == c.name;
    if (!named) continue;
    ++matched;
    std::vector<uint8_t> made;
    std::string error;
    if (!render_golden(source, c, &made, &error)) {
      std::fprintf(stderr, "golden_gen: %s: %s\n", c.name.c_str(), error.c_str());
      status = 1;
      continue;
    }
    const std::string path = golden_path(source, c);
    std::vector<uint8_t> kept;
    const bool had = read_file_bytes(path, kept, SIZE_MAX);
    if (had && kept == made) {
      std::printf("unchanged %s\n", path.c_str());
    } else if (write_bytes_file(path, made)) {
      std::printf("%s %s\n", had ? "rewrote" : "wrote", path.c_str());
    } else {
      std::fprintf(stderr, "golden_gen: cannot write %s\n", path.c_str());
      status = 1;
    }
  }
  if (matched < wanted.size()) {
    std::fprintf(stderr, "golden_gen: a name matches no case\n");
    status = 1;
  }
  return status;
}
