// Every golden case drawn afresh and compared byte for byte with its file in
// tests/golden. A mismatch leaves the new picture and a difference picture
// (white where the pixels differ) in the build tree and names both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/input_file.h"
#include "tests/support/archive_builder.h"
#include "tests/support/golden_cases.h"

// Names the case in a failure instead of dumping its bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

namespace {

const std::string kSource = POLYSNAP_SOURCE_DIR;
const std::string kFailures = std::string(POLYSNAP_BINARY_DIR) + "/tests/golden-failures";

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, PictureIsByteForByteTheKeptOne) {
  const GoldenCase& c = GetParam();
  std::vector<uint8_t> made;
  std::string error;
  ASSERT_TRUE(render_golden(kSource, c, &made, &error)) << error;
  const std::string golden = golden_path(kSource, c);
  std::vector<uint8_t> kept;
  ASSERT_TRUE(read_file_bytes(golden, kept, SIZE_MAX)) << golden << " is missing: run build/release/tools/golden_gen "
                                             << kSource << " " << c.name;
  const std::string made_path = kFailures + "/" + c.name + ".tga";
  const std::string diff_path = kFailures + "/" + c.name + "-diff.tga";
  if (made == kept) {
    // What an earlier failure left is no longer true.
    std::remove(made_path.c_str());
    std::remove(diff_path.c_str());
    return;
  }

  std::error_code ignored;
  std::filesystem::create_directory(kFailures, ignored);
  ASSERT_TRUE(write_bytes_file(made_path, made)) << made_path;
  std::vector<uint8_t> diff;
  int64_t differing = 0;
  const bool have_diff = tga_difference(kept, made, &diff, &differing, &error) && write_bytes_file(diff_path, diff);
  ADD_FAILURE() << "the picture differs from " << golden << "\n  made:       " << made_path << "\n  difference: "
                << (have_diff ? diff_path + " (" + std::to_string(differing) + " pixels differ)" : error)
                << "\n  if the change is meant, look at it, then run build/release/tools/golden_gen " << kSource
                << " " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(golden_cases().begin(), golden_cases().end()),
                         [](const ::testing::TestParamInfo<GoldenCase>& c) { return c.param.name; });

}  // namespace
