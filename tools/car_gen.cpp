// Writes the example car, examples/car.3sh: a low-poly saloon in five paint
// jobs, from the readable description in tests/support/example_car.cpp.
//
//   car_gen [output]        (default examples/car.3sh)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/example_car.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
    std::printf("Usage: car_gen [output]\nWrites the example car archive (default examples/car.3sh).\n");
    return argc > 2 ? 1 : 0;
  }
  const std::string output = argc == 2 ? argv[1] : "examples/car.3sh";
  const std::vector<uint8_t> bytes = archive_bytes({ArchiveEntry{"car1", shape_record_bytes(example_car_shape())}});
  if (!write_bytes_file(output, bytes)) {
    std::fprintf(stderr, "car_gen: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
