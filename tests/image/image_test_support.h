// Shared pieces of the image tests: a fixture with the display open and a
// scratch directory; the image and TGA file builders come from the test
// support, which the seed generator shares.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/tga.h"
#include "raster/surface.h"
#include "tests/support/image_builder.h"

namespace image_test {

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_standard_display(), 0);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "polysnap_image_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                       std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    for (Image* image : owned_) image_destroy(image);
    close_display();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Image* own(Image* image) {
    owned_.push_back(image);
    return image;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::vector<Image*> owned_;
};

}  // namespace image_test
