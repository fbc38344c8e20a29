// The golden pictures: one table of render cases, each drawn the way its
// command draws it, kept as TGA files under tests/golden/ and compared byte
// for byte. The golden test and tools/golden_gen share this table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class GoldenKind { car, race, panel };

struct GoldenCase {
  std::string name;  // tests/golden/<name>.tga
  GoldenKind kind;
  // car: the polysnap arguments after the shape file
  // race: the polyscene options before the race and its libraries
  std::vector<std::string> args;
};

std::span<const GoldenCase> golden_cases();

// tests/golden/<name>.tga under the source directory.
std::string golden_path(const std::string& source_dir, const GoldenCase& c);

// Draws the case from the example data under the source directory into the
// bytes of its TGA file. False with the reason in *error.
bool render_golden(const std::string& source_dir, const GoldenCase& c, std::vector<uint8_t>* tga, std::string* error);

// A picture of where two TGA files differ: pixels that agree are the
// expected picture at a quarter of its brightness, pixels that differ are
// white. Counts the differing pixels into *differing (when the sizes
// differ, every pixel outside the part both share). False when either file
// does not decode.
bool tga_difference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& made,
                    std::vector<uint8_t>* difference, int64_t* differing, std::string* error);
